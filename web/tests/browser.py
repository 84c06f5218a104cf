"""What the browser tests and the throughput benchmark share: the page's
folder served on 127.0.0.1, and Debian's chromium driven headless."""

import base64
import os
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import serve as page_server  # noqa: E402 (web/serve.py, found through the path above)

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# A browser that talks to nothing but the page: no updates, no sync, no
# background services, a profile of its own.
CHROMIUM_FLAGS = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--window-size=1000,1500",
]


def serve(folder, policy_folder=None, isolated=True):
    """Serves `folder` on a free port of 127.0.0.1 from a background thread,
    with the headers that scripts/serve sends (but for cross-origin isolation,
    when not `isolated`); returns the server (shut it down when done) and its
    address."""
    return page_server.start(folder, policy_folder=policy_folder, isolated=isolated)


class Browser:
    """Headless chromium with a fresh profile, saving downloads into
    `downloads` and recording the network events of the page."""

    def __init__(self, downloads):
        self.profile = tempfile.TemporaryDirectory(prefix="caesar-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in CHROMIUM_FLAGS:
            options.add_argument(flag)
        options.add_argument(f"--user-data-dir={self.profile.name}")
        # Chromium's sandbox refuses to start as root.
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.add_experimental_option("prefs", {
            "download.default_directory": downloads,
            "download.prompt_for_download": False,
        })
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.execute_cdp_cmd("Page.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": downloads})

    def close(self):
        self.driver.quit()
        self.profile.cleanup()

    def open(self, url, timeout=30):
        self.driver.get(url)
        WebDriverWait(self.driver, timeout).until(
            lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "true")

    def screenshot(self, path):
        """Saves the whole page, not only the window, as a PNG."""
        size = self.driver.execute_cdp_cmd("Page.getLayoutMetrics", {})["cssContentSize"]
        # The content's width leaves out a scrollbar, which the capture of
        # the whole height does without: the window's own width is the page's.
        width = max(size["width"], self.driver.execute_script("return window.innerWidth"))
        shot = self.driver.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png",
            "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": width, "height": size["height"], "scale": 1},
        })
        with open(path, "wb") as file:
            file.write(base64.b64decode(shot["data"]))

    def element(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def wait_visible(self, element_id, timeout=120):
        # Polled often, so that the benchmark's wall time is not the poll's.
        return WebDriverWait(self.driver, timeout, poll_frequency=0.01).until(
            expected_conditions.visibility_of_element_located((By.ID, element_id)))

    def upload(self, path, timeout=300):
        """Gives the page a file through its file input and waits until the
        download link of the result appears; returns the link."""
        download = self.element("download")
        # Hidden here, so that the link of an earlier file cannot pass for
        # this one's before the page has taken the new choice.
        self.driver.execute_script("arguments[0].hidden = true", download)
        self.element("file").send_keys(path)
        return self.wait_visible("download", timeout)
