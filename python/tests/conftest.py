"""What every test of the package shares: the caesar command to compare with."""

import os
import subprocess

import pytest


class Command:
    """The built caesar command, run on bytes."""

    def __init__(self, path):
        self.path = path

    def run(self, *arguments, data=b""):
        done = subprocess.run([self.path, *arguments], input=data, capture_output=True, check=False)
        return done.returncode, done.stdout, done.stderr.decode()

    def output(self, *arguments, data=b""):
        status, out, err = self.run(*arguments, data=data)
        assert status == 0, err
        return out, err


@pytest.fixture(scope="session")
def command():
    path = os.environ.get("CAESAR_COMMAND")
    if not path:
        pytest.fail("CAESAR_COMMAND names no caesar command to compare with")
    return Command(path)
