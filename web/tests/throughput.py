"""The page's throughput on a large file beside the native command's, in one
run on one machine: each enciphers the same file three times; the medians
are reported, with the page's result checked against the command's.

Usage: throughput.py SITE_DIR NATIVE_CAESAR [MEGABYTES, default 50]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import browser

RUNS = 3


def text_file(path, size):
    """English prose (the GPL from Debian's common licences) repeated to
    `size` bytes: letters, spaces, punctuation and line breaks, as a user's
    text file would hold."""
    with open("/usr/share/common-licenses/GPL-3", "rb") as file:
        sample = file.read()
    with open(path, "wb") as file:
        file.write((sample * (size // len(sample) + 1))[:size])


def native_seconds(command, path, output):
    with open(path, "rb") as source, open(output, "wb") as sink:
        start = time.perf_counter()
        subprocess.run([command, "-s", "3", "-"], stdin=source, stdout=sink, check=True)
        return time.perf_counter() - start


def main():
    site, command = sys.argv[1:3]
    size = int(float(sys.argv[3]) * 1e6) if len(sys.argv) > 3 else 50_000_000
    with tempfile.TemporaryDirectory(prefix="caesar-throughput-") as folder:
        path = os.path.join(folder, "large.txt")
        native_output = os.path.join(folder, "native.out")
        downloads = os.path.join(folder, "downloads")
        os.mkdir(downloads)
        text_file(path, size)

        native = [native_seconds(command, path, native_output) for _ in range(RUNS)]

        server, url = browser.serve(site)
        page = browser.Browser(downloads)
        try:
            page.open(url)
            worker, page_total, wall = [], [], []
            for _ in range(RUNS):
                start = time.perf_counter()
                link = page.upload(path)
                wall.append(time.perf_counter() - start)
                status = page.element("file-status")
                worker.append(float(status.get_attribute("data-seconds")))
                page_total.append(float(status.get_attribute("data-page-seconds")))
            link.click()
            result = os.path.join(downloads, link.get_attribute("download"))
            deadline = time.monotonic() + 120
            while not os.path.exists(result) or os.path.exists(result + ".crdownload"):
                if time.monotonic() > deadline:
                    sys.exit("the page's result was never downloaded")
                time.sleep(0.05)
        finally:
            page.close()
            server.shutdown()
        with open(result, "rb") as a, open(native_output, "rb") as b:
            if a.read() != b.read():
                sys.exit("the page's result differs from the command's")

    megabytes = size / 1e6

    def rate(seconds):
        return megabytes / statistics.median(seconds)

    print(f"{megabytes:.0f} MB text file, shift 3, median of {RUNS} runs each")
    print(f"  native caesar command:          {rate(native):8.0f} MB/s")
    print(f"  page, in its worker:            {rate(worker):8.0f} MB/s"
          f"  ({rate(worker) / rate(native):.2f} of native)")
    print(f"  page, file chosen to link:      {rate(page_total):8.0f} MB/s"
          f"  ({rate(page_total) / rate(native):.2f} of native)")
    print(f"  as the test driver sees it:     {rate(wall):8.0f} MB/s"
          f"  ({rate(wall) / rate(native):.2f} of native)")
    print("  the page's download equals the command's output")


if __name__ == "__main__":
    main()
