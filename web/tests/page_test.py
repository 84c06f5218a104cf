"""The page in headless chromium, against the native caesar command.

Usage: page_test.py SITE_DIR NATIVE_CAESAR SCREENSHOT
"""

import json
import os
import random
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

import browser

SITE, NATIVE, SCREENSHOT = sys.argv[1:4]

# Letters at both ends of both alphabets, digits, punctuation, white space
# and characters of two, three and four UTF-8 bytes.
UNICODE_TEXT = ("Zebra, Apple & yak: 0123456789!?\t(az AZ) [{~}] "
                "Grüße, Zoë — ½ € 日本語 😀 ÀÉÎõü\nlast line")
SHIFTS = [0, 1, 3, 13, 25, 26, -1, -27, 2147483647, -2147483648]


def native(data, shift, decode):
    args = [NATIVE, "-s", str(shift)] + (["-d"] if decode else [])
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True).stdout


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.access(NATIVE, os.X_OK):
            raise unittest.SkipTest(f"no native caesar command at {NATIVE}: build it first")
        cls.server, cls.url = browser.serve(SITE)
        cls.downloads = tempfile.TemporaryDirectory(prefix="caesar-downloads-")
        cls.browser = browser.Browser(cls.downloads.name)

    @classmethod
    def tearDownClass(cls):
        cls.check_requests()
        cls.browser.close()
        cls.downloads.cleanup()
        cls.server.shutdown()

    def setUp(self):
        self.browser.open(self.url)

    def set_text(self, text):
        self.browser.driver.execute_script(
            "const box = document.getElementById('text');"
            "box.value = arguments[0]; box.dispatchEvent(new Event('input'));", text)

    def set_options(self, shift, decode):
        self.browser.driver.execute_script(
            "const shift = document.getElementById('shift');"
            "const decode = document.getElementById('decode');"
            "shift.value = arguments[0]; decode.checked = arguments[1];"
            "shift.dispatchEvent(new Event('input'));", str(shift), decode)

    def result(self):
        return self.browser.element("result").get_attribute("textContent")

    def test_typing_with_the_keyboard_alone(self):
        text = self.browser.element("text")
        text.click()
        text.send_keys("Hello, World! xyz")
        self.assertEqual(self.result(), "Khoor, Zruog! abc")
        # Tab reaches the shift, then the direction.
        text.send_keys(Keys.TAB)
        shift = self.browser.driver.switch_to.active_element
        self.assertEqual(shift.get_attribute("id"), "shift")
        shift.send_keys(Keys.CONTROL, "a")
        shift.send_keys("-1")
        self.assertEqual(self.result(), "Gdkkn, Vnqkc! wxy")
        shift.send_keys(Keys.TAB)
        decode = self.browser.driver.switch_to.active_element
        self.assertEqual(decode.get_attribute("id"), "decode")
        decode.send_keys(Keys.SPACE)
        self.assertEqual(self.result(), "Ifmmp, Xpsme! yza")

    def test_text_equals_the_command_on_utf8(self):
        self.set_text(UNICODE_TEXT)
        data = UNICODE_TEXT.encode()
        for shift in SHIFTS:
            for decode in (False, True):
                with self.subTest(shift=shift, decode=decode):
                    self.set_options(shift, decode)
                    self.assertEqual(self.result().encode(), native(data, shift, decode))

    def test_invalid_shift_is_explained(self):
        self.set_text("abc")
        for shift in ("1.5", "2147483648", "x"):
            with self.subTest(shift=shift):
                self.set_options(shift, False)
                self.assertIn("whole number", self.browser.element("shift-error").text)
                self.assertEqual(self.result(), "")

    def test_file_download_equals_the_command_on_every_byte(self):
        # Every byte value, then random bytes past the worker's first chunk,
        # so that a chunk boundary falls inside the file.
        rng = random.Random(7)
        data = bytes(range(256)) * 4 + bytes(rng.getrandbits(8) for _ in range((4 << 20) + 1000))
        with tempfile.TemporaryDirectory(prefix="caesar-upload-") as folder:
            path = os.path.join(folder, "every-byte.bin")
            with open(path, "wb") as file:
                file.write(data)
            for shift, decode in [(3, False), (3, True), (-5, False), (13, True), (2147483647, False)]:
                with self.subTest(shift=shift, decode=decode):
                    self.set_options(shift, decode)
                    link = self.browser.upload(path)
                    name = link.get_attribute("download")
                    link.click()
                    self.assertEqual(self.downloaded(name), native(data, shift, decode))

    def downloaded(self, name, timeout=60):
        path = os.path.join(self.downloads.name, name)
        deadline = time.monotonic() + timeout
        while not os.path.exists(path) or os.path.exists(path + ".crdownload"):
            if time.monotonic() > deadline:
                self.fail(f"no download {name}: {os.listdir(self.downloads.name)}")
            time.sleep(0.05)
        with open(path, "rb") as file:
            data = file.read()
        os.remove(path)
        return data

    def test_breaking_an_english_message_finds_its_shift(self):
        plain = "Meet me at the old bridge after sunset and bring the map."
        for shift in (7, 19):
            with self.subTest(shift=shift):
                self.set_text(native(plain.encode(), shift, False).decode())
                self.browser.element("break").click()
                self.browser.wait_visible("break-results")
                items = self.browser.element("candidates").find_elements(By.TAG_NAME, "li")
                self.assertEqual(len(items), 26)
                self.assertEqual(items[0].get_attribute("data-shift"), str(shift))
                self.assertEqual(sorted(int(i.get_attribute("data-shift")) for i in items), list(range(26)))
                # The best candidate deciphers the text at once.
                self.assertEqual(self.result(), plain)
                # Another pick deciphers with that one instead.
                items[1].find_element(By.TAG_NAME, "label").click()
                other = int(items[1].get_attribute("data-shift"))
                self.assertEqual(self.result().encode(), native(self.ciphertext(), other, True))
        self.browser.driver.execute_script("document.getElementById('candidates').children[0]"
                                           ".querySelector('input').click()")
        self.browser.screenshot(SCREENSHOT)

    def ciphertext(self):
        return self.browser.element("text").get_attribute("value").encode()

    def test_controls_are_labelled_and_fit_a_phone(self):
        for control in ("text", "shift", "decode", "file"):
            with self.subTest(control=control):
                labels = self.browser.driver.execute_script(
                    f"return document.getElementById('{control}').labels.length")
                self.assertGreater(labels, 0)
        driver = self.browser.driver
        size = driver.get_window_size()
        try:
            driver.set_window_size(360, 740)
            self.set_text("A long line without spaces: " + "x" * 300)
            overflow = driver.execute_script(
                "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
            self.assertLessEqual(overflow, 0)
        finally:
            driver.set_window_size(size["width"], size["height"])

    @classmethod
    def check_requests(cls):
        """Everything the page fetched came from its own server: every
        request that the browser logged, and every resource on the page's
        timeline. (The browser's own chrome:// pages are no network.)"""
        driver = cls.browser.driver
        urls = []
        for entry in driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        urls += driver.execute_script(
            "return performance.getEntriesByType('resource').map((entry) => entry.name)")
        network = [url for url in urls if url.split(":", 1)[0] in ("http", "https", "ws", "wss", "ftp")]
        own = [url for url in network if url.startswith(cls.url)]
        foreign = [url for url in network if not url.startswith(cls.url)]
        if foreign or cls.url + "caesar.wasm" not in own:
            raise AssertionError(f"requests beyond {cls.url}: {foreign}; its own: {own}")
        # A request that the page's content security policy stopped, or any
        # other error, shows on the console.
        errors = [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
        if errors:
            raise AssertionError(f"errors on the console: {errors}")

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
