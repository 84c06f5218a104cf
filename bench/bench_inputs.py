"""What the comparison scripts share: their command lines and their text."""


def split_options(arguments):
    """The arguments before a `--` and the caesar options after it."""
    if "--" not in arguments:
        return list(arguments), []
    at = arguments.index("--")
    return list(arguments[:at]), list(arguments[at + 1:])


def fortune_lines(files):
    """The lines of some fortune files, without line ends and without the
    `%` lines between the fortunes. Read as Latin-1, so that any byte is a
    character and comes back as it was."""
    lines = []
    for name in files:
        with open(name, encoding="latin-1") as source:
            lines += [line.rstrip("\n") for line in source if line.strip() != "%"]
    return lines
