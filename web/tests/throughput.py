"""The page's throughput on a large file beside the native command's, in one
run on one machine: each enciphers the same file three times; the medians
are reported, with the page's result checked against the command's. Then
how live the page stays with a long text: the longest task on its thread
while 10 MB are pasted with Ctrl+V, typed into, moved through part by part
and their shift changed, and dropped onto the box (beside the browser's own
getData of the paste, which no page can split, and its getAsString, which
costs the event as much), and how long Copy result and
Download result take, with one shift and with each line on its own: turned
on and Copy pressed at once, then Download, and then the same after each of
three edits made with it on (their medians), which make the text new.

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


LONG_TEXT = 10_000_000

WATCH_LONG_TASKS = ("window.longTasks = []; new PerformanceObserver((list) => longTasks.push("
                    "...list.getEntries().map((e) => e.duration))).observe({type: 'longtask'})")


def key(page, key, code, commands=(), modifiers=0, text=None):
    driver = page.driver
    driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
        "type": "rawKeyDown", "key": key, "code": code, "modifiers": modifiers,
        "windowsVirtualKeyCode": ord(key.upper()) if len(key) == 1 else 0, "commands": list(commands)})
    if text is not None:
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "char", "key": key, "text": text})
    driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                                      "modifiers": modifiers})


def longest_task(page, action, settle=1.0):
    """The longest task (ms) on the page's thread while `action` runs and
    the page settles after it."""
    page.driver.execute_script(WATCH_LONG_TASKS)
    action()
    time.sleep(settle)
    return max(page.driver.execute_script("return longTasks"), default=0)


def copy_seconds(page):
    status = page.element("copy-status")
    page.driver.execute_script("arguments[0].textContent = ''", status)
    start = time.perf_counter()
    page.element("copy").click()
    deadline = time.monotonic() + 300
    while status.text != "Copied.":
        if time.monotonic() > deadline or "could not" in status.text or "changed" in status.text:
            sys.exit(f"Copy result never finished: {status.text}")
        time.sleep(0.01)
    return time.perf_counter() - start


def download_seconds(page, downloads, name):
    path = os.path.join(downloads, name)
    if os.path.exists(path):
        os.remove(path)
    start = time.perf_counter()
    page.element("save-result").click()
    deadline = time.monotonic() + 300
    while not os.path.exists(path) or os.path.exists(path + ".crdownload"):
        if time.monotonic() > deadline:
            sys.exit(f"Download result never finished: {page.element('copy-status').text}")
        time.sleep(0.01)
    return time.perf_counter() - start


# The paste's text read in its event, as the page reads it, or as a
# DataTransferItem hands it to a callback later.
READ_IN_EVENT = {
    "getData": "event.clipboardData.getData('text/plain');",
    "getAsString": "[...event.clipboardData.items].find((item) => item.type === 'text/plain')"
                   ".getAsString(() => {});",
}


def get_data_alone(page, text, how="getData"):
    """How long the browser's clipboardData.getData (or getAsString) takes
    in the paste event for `text`, pasted into an element of no listener of
    the page's: the floor of the paste's longest task (ms)."""
    driver = page.driver
    driver.execute_script(
        "const target = document.createElement('div'); target.id = 'bare-paste'; target.contentEditable = 'true';"
        "document.body.append(target); target.focus();"
        "target.addEventListener('paste', (event) => { const start = performance.now();"
        f" {READ_IN_EVENT[how]} window.getDataTime = performance.now() - start;"
        " event.preventDefault(); })")
    driver.execute_async_script("navigator.clipboard.writeText(arguments[0]).then(arguments[1])", text)
    key(page, "v", "KeyV", ["paste"], modifiers=2)
    time.sleep(1)
    taken = driver.execute_script("document.getElementById('bare-paste').remove(); return window.getDataTime")
    return taken


def live_with_a_long_text(page, url, downloads):
    """The figures of a 10 MB text, by what was done."""
    with open("/usr/share/common-licenses/GPL-3", "rb") as file:
        sample = file.read().decode()
    text = (sample * (LONG_TEXT // len(sample) + 1))[:LONG_TEXT]
    page.driver.execute_cdp_cmd("Browser.grantPermissions", {
        "origin": url.rstrip("/"), "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    page.open(url)
    driver = page.driver
    driver.execute_cdp_cmd("Performance.enable", {})
    driver.execute_script("document.getElementById('text').focus()")
    driver.execute_async_script("navigator.clipboard.writeText(arguments[0]).then(arguments[1])", text)
    figures = {}
    figures["paste 10 MB with Ctrl+V"] = longest_task(
        page, lambda: key(page, "v", "KeyV", ["paste"], modifiers=2), settle=3)
    heap = driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    memory = {metric["name"]: metric["value"] for metric in heap}["JSHeapUsedSize"]
    figures["type two keys"] = longest_task(page, lambda: [key(page, c, f"Key{c.upper()}", text=c) for c in "ab"])
    figures["next part, previous part"] = longest_task(
        page, lambda: [page.element(i).click() for i in ("next-part", "next-part", "previous-part")])
    shift = page.element("shift")

    def new_shift():
        shift.clear()
        shift.send_keys("-7")
    figures["a new shift"] = longest_task(page, new_shift)
    seconds = {"Copy result, one shift": copy_seconds(page)}
    each_line = {"Copy result, each line on its own": [], "then Download result": []}
    page.element("each-line").click()
    for run in range(RUNS + 1):
        if run > 0:
            driver.execute_script("document.getElementById('text').focus()")
            key(page, "x", "KeyX", text="x")
        each_line["Copy result, each line on its own"].append(copy_seconds(page))
        each_line["then Download result"].append(download_seconds(page, downloads, "deciphered.txt"))
    page.element("each-line").click()
    for what, taken in each_line.items():
        seconds[what + ", first"] = taken[0]
        seconds[what + ", after an edit"] = statistics.median(taken[1:])
    page.element("clear-text").click()

    def drop():
        x, y = driver.execute_script("const r = document.getElementById('text').getBoundingClientRect();"
                                     "return [r.x + r.width / 2, r.y + r.height / 2]")
        data = {"items": [{"mimeType": "text/plain", "data": text}], "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            driver.execute_cdp_cmd("Input.dispatchDragEvent", {"type": kind, "x": x, "y": y, "data": data})
    figures["drop 10 MB onto the box"] = longest_task(page, drop, settle=3)
    figures["the browser's getData of the paste alone"] = get_data_alone(page, text)
    figures["its getAsString alone, in the event"] = get_data_alone(page, text, "getAsString")
    seconds["JavaScript heap after the paste (MB)"] = memory / 1e6
    return figures, seconds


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
            tasks, copies = live_with_a_long_text(page, url, downloads)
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
    print(f"{LONG_TEXT / 1e6:.0f} MB text in the box: the longest task on the page's thread")
    for what, milliseconds in tasks.items():
        print(f"  {what + ':':<40}{milliseconds:8.0f} ms")
    for what, taken in copies.items():
        unit = "" if "(MB)" in what else " s"
        print(f"  {what + ':':<40}{taken:8.2f}{unit}")


if __name__ == "__main__":
    main()
