"""A file larger than 2 GiB through the page, in bounded memory: the browser's
memory (all its processes) may grow by less than MEMORY_BOUND while the
page enciphers it, and the download equals the native command's output.

Usage: large_file_test.py SITE_DIR NATIVE_CAESAR
"""

import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import browser

SITE, NATIVE = sys.argv[1:3]
# Past 2^31, so that no 32-bit size or offset can hold it, and not a whole
# number of the pieces the browser reads.
SIZE = (2 << 30) + 12345
# Bounded, not small: the pieces already written are garbage the collector
# takes back when it chooses, and the growth measured 165-320 MiB from run to
# run on the same machine. A result or a file held whole would be over 2 GiB.
MEMORY_BOUND = 768 << 20
BLOCK = 1 << 20
# The file, the page's result in the browser's storage and the download.
DISK_NEEDED = 3 * SIZE + (512 << 20)


def write_file(path):
    """Random bytes, every value among them, one block repeated with the
    block's number in front so that no two blocks are alike."""
    block = random.Random(11).randbytes(BLOCK)
    with open(path, "wb") as file:
        for index in range(SIZE // BLOCK):
            file.write(index.to_bytes(8, "little") + block[8:])
        file.write(block[:SIZE % BLOCK])


def digest(stream):
    hash_ = hashlib.sha256()
    while chunk := stream.read(BLOCK):
        hash_.update(chunk)
    return hash_.hexdigest()


def native_digest(path, shift):
    with open(path, "rb") as source, \
            subprocess.Popen([NATIVE, "-s", str(shift)], stdin=source, stdout=subprocess.PIPE) as process:
        result = digest(process.stdout)
    if process.returncode != 0:
        raise AssertionError("the native command failed")
    return result


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo += children.get(current, [])
    return found


def resident(pids):
    """Resident memory of the processes, in bytes, shared pages counted once
    per process (an upper bound of what they hold)."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/status") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1]) * 1024
        except OSError:
            pass
    return total


class LargeFileTest(unittest.TestCase):
    def setUp(self):
        if not os.access(NATIVE, os.X_OK):
            raise unittest.SkipTest(f"no native caesar command at {NATIVE}: build it first")
        free = shutil.disk_usage(tempfile.gettempdir()).free
        if free < DISK_NEEDED:
            raise unittest.SkipTest(f"not enough free disk: {free >> 20} MiB in "
                                    f"{tempfile.gettempdir()}, {DISK_NEEDED >> 20} MiB needed")

    def test_a_file_over_2_gib_in_bounded_memory(self):
        with tempfile.TemporaryDirectory(prefix="caesar-large-") as folder:
            path = os.path.join(folder, "large.bin")
            write_file(path)
            expected = native_digest(path, 3)
            downloads = os.path.join(folder, "downloads")
            os.mkdir(downloads)
            server, url = browser.serve(SITE)
            page = browser.Browser(downloads)
            try:
                page.open(url)
                browser_pids = descendants(page.driver.service.process.pid)
                baseline = resident(browser_pids)
                peak = [baseline]
                done = threading.Event()

                def sample():
                    while not done.wait(0.1):
                        peak[0] = max(peak[0], resident(descendants(page.driver.service.process.pid)))

                # Sampled through the processing and the download.
                sampler = threading.Thread(target=sample)
                sampler.start()
                try:
                    start = time.monotonic()
                    link = page.upload(path, timeout=900)
                    seconds = time.monotonic() - start
                    processing = peak[0] - baseline
                    name = link.get_attribute("download")
                    link.click()
                    result = os.path.join(downloads, name)
                    deadline = time.monotonic() + 900
                    while not os.path.exists(result) or os.path.exists(result + ".crdownload") or \
                            os.path.getsize(result) < SIZE:
                        self.assertLess(time.monotonic(), deadline, "the result was never downloaded")
                        time.sleep(0.2)
                finally:
                    done.set()
                    sampler.join()
                growth = peak[0] - baseline
                print(f"{SIZE / 1e9:.2f} GB in {seconds:.1f} s ({SIZE / 1e6 / seconds:.0f} MB/s); "
                      f"the browser's memory grew by {processing / 2**20:.0f} MiB at most while "
                      f"processing, {growth / 2**20:.0f} MiB with the download "
                      f"(from {baseline / 2**20:.0f} MiB)", flush=True)
                self.assertEqual(page.element("file-status").get_attribute("data-on-disk"), "true")
                self.assertLess(growth, MEMORY_BOUND)
                self.assertEqual(os.path.getsize(result), SIZE)
                with open(result, "rb") as file:
                    self.assertEqual(digest(file), expected)
            finally:
                page.close()
                server.shutdown()
                server.server_close()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
