"""The page in headless chromium, against the native caesar command.

Usage: page_test.py SITE_DIR NATIVE_CAESAR SCREENSHOT_DIR
"""

import functools
import gzip
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

import browser

SITE, NATIVE, SCREENSHOTS = sys.argv[1:4]

# The page as served, two copies whose English model is missing or damaged,
# one whose ranking worker fails, and one whose file worker finds no way to
# write to disk, as in browsers without it, side by side under one server,
# so that every request stays on one address.
PAGE, MISSING_MODEL, DAMAGED_MODEL, NO_DISK = "page/", "missing-model/", "damaged-model/", "no-disk/"
FAILING_RANKING = "failing-ranking/"
# Copies whose module never arrives, or is missing.
WAITING_MODULE, MISSING_MODULE = "waiting-module/", "missing-module/"
NO_DISK_PRELUDE = "delete FileSystemFileHandle.prototype.createSyncAccessHandle;\n"

# Letters at both ends of both alphabets, digits, punctuation, white space
# and characters of two, three and four UTF-8 bytes.
UNICODE_TEXT = ("Zebra, Apple & yak: 0123456789!?\t(az AZ) [{~}] "
                "Grüße, Zoë — ½ € 日本語 😀 ÀÉÎõü\nlast line")
SHIFTS = [0, 1, 3, 13, 25, 26, -1, -27, 2147483647, -2147483648]

# The built-in languages in the page's order, and the model file of each.
LANGUAGES_BY_CODE = {"en": "English", "de": "German", "fr": "French", "es": "Spanish", "it": "Italian",
                     "pt": "Portuguese", "nl": "Dutch", "pl": "Polish", "sv": "Swedish"}
LANGUAGES = {code: name.lower() for code, name in LANGUAGES_BY_CODE.items()}
# One sentence in each, written for these tests.
SENTENCES = {
    "en": "The old fisherman went down to the harbour every morning to check his nets and talk with his neighbours.",
    "de": "Der alte Fischer ging jeden Morgen früh zum Hafen, um seine Netze zu prüfen und mit den Nachbarn zu sprechen.",
    "fr": "Le vieux pêcheur allait chaque matin au port pour vérifier ses filets et parler avec ses voisins.",
    "es": "El viejo pescador iba cada mañana al puerto para revisar sus redes y hablar con sus vecinos.",
    "it": "Il vecchio pescatore andava ogni mattina al porto per controllare le sue reti e parlare con i vicini.",
    "pt": "O velho pescador ia todas as manhãs ao porto para verificar as suas redes e conversar com os vizinhos.",
    "nl": "De oude visser ging elke ochtend naar de haven om zijn netten te controleren en met de buren te praten.",
    "pl": "Stary rybak chodził każdego ranka do portu, żeby sprawdzić swoje sieci i porozmawiać z sąsiadami.",
    "sv": "Den gamle fiskaren gick varje morgon till hamnen för att se över sina nät och prata med grannarna.",
}


def native(data, shift, decode):
    args = [NATIVE, "-s", str(shift)] + (["-d"] if decode else [])
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True).stdout


@functools.cache
def native_knows_languages():
    """Whether the command takes --language: one that does not ranks under
    English alone."""
    return subprocess.run([NATIVE, "--candidates", "--language=en"], input=b"abc", stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def native_candidates(data, language="en"):
    """The command's --candidates in `language` ("auto" for every one), in a
    UTF-8 terminal, whose previews the page's are: (shift, preview) pairs,
    best first."""
    options = [f"--language={language}"] if native_knows_languages() else []
    out = subprocess.run([NATIVE, "--candidates"] + options, input=data, stdout=subprocess.PIPE,
                         env=dict(os.environ, LC_ALL="C.UTF-8"), check=True).stdout
    return [(int(shift), preview) for shift, _, preview in
            (line.split("\t", 2) for line in out.decode().splitlines())]


def containing(data, cribs):
    """The shifts whose deciphered text holds every crib, by the rule of a
    known word checked here on the command's own deciphering: ASCII letters
    in any case (bytes.lower() folds those alone), every other byte exactly."""
    return {shift for shift in range(26)
            if all(crib.encode().lower() in native(data, shift, True).lower() for crib in cribs)}


def site_copies(root):
    """Fills `root` with the page and the two copies of it named above."""
    with open(os.path.join(SITE, "worker.js"), "rb") as file:
        worker = file.read()
    own_files = {
        PAGE: {},
        MISSING_MODEL: {"english.model": None},
        DAMAGED_MODEL: {"english.model": b"not a model\n"},
        NO_DISK: {"worker.js": NO_DISK_PRELUDE.encode() + worker},
        FAILING_RANKING: {"ranking_worker.js": b"throw new Error('no ranking here');\n"},
        WAITING_MODULE: {"caesar.js": b"function createCaesarModule() { return new Promise(() => {}); }\n"},
        MISSING_MODULE: {"caesar.wasm": None},
    }
    for folder, files in own_files.items():
        target = os.path.join(root, folder)
        os.mkdir(target)
        for name in os.listdir(SITE):
            if name not in files:
                os.symlink(os.path.join(SITE, name), os.path.join(target, name))
            elif files[name] is not None:
                with open(os.path.join(target, name), "wb") as file:
                    file.write(files[name])


# Contrast as WCAG defines it, of every text and every control border on the
# page against the colour behind it (the backgrounds of its ancestors laid
# over each other); returns the failures.
CONTRAST_SCRIPT = """
function parse(colour) {
  const [r, g, b, a = 1] = colour.match(/[\\d.]+/g).map(Number);
  return { r, g, b, a };
}
function over(top, bottom) {
  const mix = (x, y) => x * top.a + y * (1 - top.a);
  return { r: mix(top.r, bottom.r), g: mix(top.g, bottom.g), b: mix(top.b, bottom.b), a: 1 };
}
function luminance({ r, g, b }) {
  const channel = (c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}
function ratio(a, b) {
  const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (high + 0.05) / (low + 0.05);
}
function background(element) {
  const layers = [];
  for (let e = element; e; e = e.parentElement) layers.push(parse(getComputedStyle(e).backgroundColor));
  return layers.reverse().reduce((below, layer) => over(layer, below), { r: 255, g: 255, b: 255, a: 1 });
}
function opacity(element) {
  let value = 1;
  for (let e = element; e; e = e.parentElement) value *= Number(getComputedStyle(e).opacity);
  return value;
}
const failures = [];
const visible = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
for (const element of document.body.querySelectorAll('*')) {
  if (!visible(element) || element.closest(':disabled')) continue;
  const hasText = Array.from(element.childNodes).some((n) => n.nodeType === 3 && n.textContent.trim());
  const style = getComputedStyle(element);
  const behind = background(element);
  if (hasText) {
    const text = parse(style.color);
    text.a *= opacity(element);
    const size = parseFloat(style.fontSize);
    const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
    const found = ratio(over(text, behind), behind);
    if (found < (large ? 3 : 4.5)) failures.push(`text of ${element.tagName}#${element.id}.${element.className} "${element.textContent.trim().slice(0, 30)}": ${found.toFixed(2)}`);
  }
  if (element.matches('textarea, input[type=number], input[type=text], select, .text-box, .drop, button, .drop label')) {
    const parent = background(element.parentElement);
    // A control filled with its own colour shows its edge by the fill.
    const fill = parse(style.backgroundColor);
    const edge = fill.a > 0 && style.borderTopColor === style.backgroundColor ? fill : parse(style.borderTopColor);
    const found = ratio(over(edge, parent), parent);
    if (found < 3) failures.push(`border of ${element.tagName}#${element.id}: ${found.toFixed(2)}`);
  }
  // A placeholder is text too.
  if (element.matches('textarea[placeholder], input[placeholder]') && element.value === '') {
    const shown = parse(getComputedStyle(element, '::placeholder').color);
    const found = ratio(over(shown, behind), behind);
    if (found < 4.5) failures.push(`placeholder of ${element.tagName}#${element.id}: ${found.toFixed(2)}`);
  }
  // The marks of the chart, its key and the probability bars are graphics.
  if (element.matches('.bar, .key, .probability span') && element.getBoundingClientRect().height > 0) {
    const parent = background(element.parentElement);
    const mark = parse(style.backgroundColor);
    mark.a *= opacity(element);
    const found = ratio(over(mark, parent), parent);
    if (found < 3) failures.push(`mark ${element.className}: ${found.toFixed(2)}`);
  }
}
return failures;
"""

# Everything that spills past the right edge of the window, or that is cut
# off inside a box that hides what overflows it.
OVERFLOW_SCRIPT = """
const width = document.documentElement.clientWidth;
const found = [];
if (document.documentElement.scrollWidth > width) found.push(`the page scrolls sideways: ${document.documentElement.scrollWidth} > ${width}`);
for (const element of document.body.querySelectorAll('*')) {
  const box = element.getBoundingClientRect();
  // Visually hidden (the file input, kept for the keyboard) or not shown.
  if (box.width <= 1 || element.closest('[hidden]')) continue;
  if (box.right > width + 0.5) found.push(`${element.tagName}#${element.id}.${element.className} ends at ${box.right}`);
  const style = getComputedStyle(element);
  if (style.overflowX !== 'visible' && element.tagName !== 'TEXTAREA' && element.scrollWidth > element.clientWidth + 1) {
    found.push(`${element.tagName}#${element.id}.${element.className} cuts ${element.scrollWidth - element.clientWidth}px`);
  }
}
return found.slice(0, 10);
"""


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.access(NATIVE, os.X_OK):
            raise unittest.SkipTest(f"no native caesar command at {NATIVE}: build it first")
        cls.sites = tempfile.TemporaryDirectory(prefix="caesar-sites-")
        site_copies(cls.sites.name)
        cls.server, cls.root = browser.serve(cls.sites.name, policy_folder=SITE)
        # The servers of the page whose requests are its own.
        cls.own_roots = [cls.root]
        cls.url = cls.root + PAGE
        cls.downloads = tempfile.TemporaryDirectory(prefix="caesar-downloads-")
        cls.browser = browser.Browser(cls.downloads.name)
        cls.browser.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": cls.root.rstrip("/"), "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        os.makedirs(SCREENSHOTS, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.check_requests()
        cls.browser.close()
        cls.downloads.cleanup()
        cls.server.shutdown()
        cls.sites.cleanup()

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

    def script(self, code, *args):
        return self.browser.driver.execute_script(code, *args)

    def ranked(self, timeout=30):
        """Waits until the candidates describe the text in the box; returns
        (shift, preview) pairs in their order."""
        WebDriverWait(self.browser.driver, timeout, poll_frequency=0.02).until(lambda d: self.script(
            "const r = document.getElementById('break-results');"
            "return !r.hidden && r.getAttribute('aria-busy') === 'false'"))
        return [(int(shift), preview) for shift, preview in self.script(
            "return Array.from(document.querySelectorAll('#candidates li'),"
            " (li) => [li.dataset.shift, li.querySelector('.preview').textContent])")]

    def choose_language(self, code):
        Select(self.browser.element("language")).select_by_value(code)

    def settings(self):
        return (self.browser.element("shift").get_attribute("value"),
                self.browser.element("decode").is_selected())

    def break_status(self):
        return self.browser.element("break-status").get_attribute("textContent")

    def scheme(self, scheme):
        self.browser.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": scheme}]})

    def press(self, key, code, commands=(), modifiers=0, text=None):
        """A key pressed and let go as the keyboard does it, with the editing
        commands that the browser binds to it (Ctrl+V pastes, Ctrl+A selects
        all, Ctrl+Z undoes)."""
        driver = self.browser.driver
        down = {"type": "rawKeyDown", "key": key, "code": code, "modifiers": modifiers,
                "windowsVirtualKeyCode": ord(key.upper()) if len(key) == 1 else 0, "commands": list(commands)}
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", down)
        if text is not None:
            driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "char", "key": key, "text": text})
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                                          "modifiers": modifiers})

    def paste(self, text, into="text"):
        """Puts `text` on the clipboard and pastes it into the element with
        Ctrl+V, as a visitor does."""
        self.focus(into)
        error = self.browser.driver.execute_async_script(
            "navigator.clipboard.writeText(arguments[0]).then(() => arguments[1](null), (e) => arguments[1](String(e)))",
            text)
        self.assertIsNone(error)
        self.press("v", "KeyV", ["paste"], modifiers=2)

    def focus(self, element_id):
        """Focuses the element as Tab would, leaving its caret and selection
        where they were."""
        self.script("const e = document.getElementById(arguments[0]);"
                    "if (document.activeElement !== e) e.focus()", element_id)

    def select_all(self):
        self.press("a", "KeyA", ["selectAll"], modifiers=2)

    def undo(self):
        self.press("z", "KeyZ", ["undo"], modifiers=2)

    def offer(self):
        """The shift offered beside the result, or None."""
        return self.script("const take = document.getElementById('take-offer');"
                           "return take.offsetParent === null ? null : take.textContent")

    def test_a_pasted_ciphertext_is_shown_broken_until_the_visitor_chooses(self):
        plain = "Meet me at the old bridge after sunset and bring the map."
        cipher = native(plain.encode(), 7, False).decode()
        # The page as it opens: encipher with 3.
        self.assertEqual(self.settings(), ("3", False))
        self.paste(cipher)
        self.ranked()
        WebDriverWait(self.browser.driver, 10).until(lambda d: self.offer() == "Take shift 7")
        self.assertEqual(self.result(), plain)
        self.assertEqual(self.settings(), ("3", False))
        self.assertIn("deciphered with shift 7, the most probable, it reads as English",
                      self.browser.element("result-break-status").text)
        self.assertIn("shows the text deciphered with it", self.break_status())
        # The candidate marked is the one the result shows, and the chart's.
        self.assertEqual(self.script("return Array.from(document.querySelectorAll('#candidates input:checked'),"
                                     " (e) => e.value)"), ["7"])
        self.assertEqual(self.browser.element("chart-shift").text, "shift 7, the one in use")
        # Taken: the settings follow, the result stays.
        self.browser.element("take-offer").click()
        self.assertEqual(self.settings(), ("7", True))
        self.assertEqual(self.result(), plain)
        self.assertIsNone(self.offer())
        self.assertIn("the result above uses it", self.break_status())
        # Kept: the settings' own result, and no offer again.
        self.browser.open(self.url)
        self.paste(cipher)
        WebDriverWait(self.browser.driver, 10).until(lambda d: self.offer() == "Take shift 7")
        self.browser.element("keep-settings").click()
        self.assertEqual(self.result().encode(), native(cipher.encode(), 3, False))
        self.assertIsNone(self.offer())
        self.select_all()
        self.paste(native(SENTENCES["en"].encode(), 11, False).decode())
        self.ranked()
        time.sleep(0.3)
        self.assertIsNone(self.offer())
        self.assertEqual(self.settings(), ("3", False))
        # A shift set by hand is never overridden either.
        self.browser.open(self.url)
        shift = self.browser.element("shift")
        shift.send_keys(Keys.CONTROL, "a")
        shift.send_keys("5")
        self.paste(cipher)
        self.ranked()
        time.sleep(0.3)
        self.assertIsNone(self.offer())
        self.assertEqual(self.result().encode(), native(cipher.encode(), 5, False))
        # Plain text is enciphered as the settings say, with nothing offered;
        # and a short text names no language it hardly shows.
        for text, named in [(SENTENCES["en"], "English"), ("ok", None)]:
            with self.subTest(text=text):
                self.browser.open(self.url)
                self.paste(text)
                self.ranked()
                time.sleep(0.3)
                self.assertIsNone(self.offer())
                self.assertEqual(self.result().encode(), native(text.encode(), 3, False))
                self.assertEqual(self.language_found() and self.language_found().split(" ")[0], named)
        self.assertFalse(self.browser.element("break").is_enabled())
        self.assertIn("no shift stands out", self.break_status())

    def watch_settled(self):
        """Records, each time the Break section stops being marked out of
        date, the most probable shift it then shows and the start of the
        text then on screen."""
        self.script("window.settled = []; const r = document.getElementById('break-results');"
                    "new MutationObserver(() => { if (r.getAttribute('aria-busy') === 'false' && !r.hidden)"
                    " settled.push([document.querySelector('#candidates li').dataset.shift,"
                    " document.getElementById('text').value.slice(0, 20)]); })"
                    ".observe(r, {attributes: true, attributeFilter: ['aria-busy']})")

    def stale(self, element_id):
        return self.script("const e = document.getElementById(arguments[0]);"
                           "return [e.getAttribute('aria-busy'), e.classList.contains('stale')]", element_id)

    def test_what_is_said_of_an_old_text_is_marked_and_never_taken_for_the_new(self):
        english = native(((SENTENCES["en"] + "\n") * 500).encode(), 5, False).decode()
        german = native(((SENTENCES["de"] + "\n") * 550).encode(), 9, False).decode()
        self.set_options(0, False)
        self.choose_language("auto")
        self.paste(english)
        self.assertEqual(self.ranked()[0][0], 5)
        # A key: everything said of the text is marked until it is said again.
        self.watch_settled()
        self.press("End", "End", ["moveToEndOfDocument"], modifiers=2)
        self.press("x", "KeyX", text="x")
        for element in ("break-status", "break-results"):
            self.assertEqual(self.stale(element), ["true", True], element)
        self.ranked()
        self.assertEqual(self.stale("break-status"), ["false", False])
        # Replaced 150 ms after a paste: the first text's ranking, finishing
        # late, is never shown as the second's.
        self.select_all()
        self.paste(english)
        time.sleep(0.15)
        self.select_all()
        self.paste(german)
        self.assertEqual(self.ranked()[0][0], 9)
        time.sleep(0.3)
        starts = {"5": english[:20], "9": german[:20]}
        settled = self.script("return settled")
        self.assertEqual(settled[-1][0], "9")
        for shift, start in settled:
            self.assertEqual(starts[shift], start)
        self.assertEqual(self.stale("break-status"), ["false", False])

    def test_each_line_results_are_marked_while_out_of_date_and_long_jobs_stop_at_an_edit(self):
        rng = random.Random(3)
        sentences = list(SENTENCES.values())
        # Each sentence under each shift enciphered once by the command.
        enciphered = {(sentence, shift): native(sentence.encode(), shift, False).decode()
                      for sentence in sentences for shift in range(26)}
        cipher = "\n".join(enciphered[rng.choice(sentences), rng.randrange(26)] for _ in range(30000)) + "\n"
        self.paste(cipher)
        self.browser.element("each-line").click()
        self.shown_lines()
        self.focus("text")
        self.press("Home", "Home", ["moveToBeginningOfDocument"], modifiers=2)
        self.press("q", "KeyQ", text="q")
        self.assertEqual(self.stale("result"), ["true", True])
        self.shown_lines()
        self.assertEqual(self.stale("result"), ["false", False])
        # A copy of every line, pressed as a new text's lines are begun, shows
        # its progress; stopped by an edit, it says so; the lines of the new
        # text still come, all of them.
        self.press("q", "KeyQ", text="q")
        self.browser.element("copy").click()
        WebDriverWait(self.browser.driver, 20, poll_frequency=0.02).until(
            lambda d: re.fullmatch(r"Making the whole result: \d+%…", self.browser.element("copy-status").text))
        self.focus("text")
        self.press("q", "KeyQ", text="q")
        WebDriverWait(self.browser.driver, 10).until(
            lambda d: "changed before the result was made" in self.browser.element("copy-status").text)
        self.shown_lines()
        self.assertTrue(self.browser.element("text").get_attribute("value").startswith("qqq"))
        self.browser.element("save-result").click()
        expected = subprocess.run([NATIVE, "--crack", "--lines", "--language=auto"], input=("qqq" + cipher).encode(),
                                  stdout=subprocess.PIPE, check=True).stdout
        self.assertEqual(self.downloaded("deciphered.txt"), expected)
        # Turned off, each line lets go of its worker; turned on again, it
        # starts another.
        for _ in range(2):
            self.browser.element("each-line").click()
        self.shown_lines()
        self.browser.element("save-result").click()
        self.assertEqual(self.downloaded("deciphered.txt"), expected)

    def test_what_breaking_found_is_beside_the_result_on_a_phone(self):
        driver = self.browser.driver
        size = driver.get_window_size()
        try:
            driver.set_window_size(360, 740)
            self.paste(native(SENTENCES["en"].encode(), 7, False).decode())
            self.ranked()
            note = self.browser.wait_visible("result-break", 10)
            result = self.browser.element("result")
            gap = note.location["y"] - (result.location["y"] + result.size["height"])
            self.assertLess(gap, 120)
            self.assertTrue(note.text.startswith("As it is, the text reads as no language"), note.text)
        finally:
            driver.set_window_size(size["width"], size["height"])

    def controls_disabled(self):
        """Whether each control of the page is disabled, by its id."""
        return self.script(
            "return Object.fromEntries(Array.from(document.querySelectorAll("
            "'main textarea, main input, main select, main button'), (c) => [c.id, c.matches(':disabled')]))")

    def test_the_page_is_disabled_and_says_why_until_it_can_work(self):
        driver = self.browser.driver
        cases = [(self.root + WAITING_MODULE, "The page is loading its cipher", "status"),
                 (self.root + MISSING_MODULE, "The cipher could not be loaded", "alert"),
                 ("file://" + os.path.join(os.path.abspath(SITE), "index.html"), "scripts/serve", "alert")]
        try:
            for url, message, role in cases:
                with self.subTest(url=url):
                    driver.get(url)
                    note = self.browser.element("page-note")
                    WebDriverWait(driver, 10).until(lambda d: message in note.text)
                    self.assertEqual(note.get_attribute("role"), role)
                    # Above everything else, and every control disabled.
                    self.assertLess(note.location["y"], self.browser.element("text").location["y"])
                    disabled = self.controls_disabled()
                    self.assertIn("text", disabled)
                    self.assertTrue(all(disabled.values()), disabled)
                    # A key pressed in the box does nothing.
                    ActionChains(driver).click(self.browser.element("text")).send_keys("abc").perform()
                    self.assertEqual(self.browser.element("text").get_attribute("value"), "")
            # Once the module is ready: the note goes, the controls work.
            self.browser.open(self.url)
            self.assertFalse(self.browser.element("page-note").is_displayed())
            disabled = self.controls_disabled()
            self.assertEqual([name for name, off in disabled.items() if off], ["break"])
        finally:
            # The missing module is on the console by design.
            driver.get_log("browser")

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

    def test_a_long_text_is_edited_in_parts_and_used_whole(self):
        with open("/usr/share/common-licenses/GPL-3", "rb") as file:
            sample = file.read().decode()
        text = (sample * (1_000_000 // len(sample) + 1))[:1_000_000]
        self.set_options(3, False)
        self.choose_language("en")  # native_candidates' language
        self.set_text(text)
        count = int(re.search(r"part (\d+) of \1\b", self.browser.element("text-parts-note").text)[1])
        self.assertGreater(count, 2)
        # The box holds the part with the caret, here the last.
        self.assertTrue(text.endswith(self.browser.element("text").get_attribute("value")))
        self.browser.element("previous-part").click()
        self.assertIn(f"part {count - 1} of {count}", self.browser.element("text-parts-note").text)
        # The focus stays on the button, which can be pressed again.
        self.assertEqual(self.script("return document.activeElement.id"), "previous-part")
        self.focus("text")
        # The page's own record of its parts, from its module.
        offset = self.browser.driver.execute_async_script(
            "import('./text.js').then(({ sourceText }) =>"
            " arguments[0](sourceText.parts.slice(0, sourceText.current).join('').length))")
        self.assertTrue(text[offset:].startswith(self.browser.element("text").get_attribute("value")))
        # Typed into that part, it is in the whole text everywhere.
        self.browser.driver.switch_to.active_element.send_keys("Zz")
        edited = text[:offset] + "Zz" + text[offset:]
        self.browser.element("save-result").click()
        self.assertEqual(self.downloaded("enciphered.txt"), native(edited.encode(), 3, False))
        self.assertEqual(self.ranked(), native_candidates(edited.encode()))
        self.browser.element("clear-text").click()
        self.assertEqual(self.browser.element("text").get_attribute("value"), "")
        self.assertFalse(self.browser.element("text-parts").is_displayed())
        self.assertEqual(self.result(), "")

    def whole_text(self):
        return self.browser.driver.execute_async_script(
            "import('./text.js').then(({ sourceText }) =>"
            " arguments[0](sourceText.parts ? sourceText.parts.join('') : document.getElementById('text').value))")

    def test_a_long_paste_select_all_and_undo_work_on_the_whole_text(self):
        with open("/usr/share/common-licenses/GPL-3", "rb") as file:
            sample = file.read().decode()
        long_text = (sample * 40)[:1_000_000]
        box = self.browser.element("text")
        self.set_options(3, False)
        self.choose_language("en")
        box.send_keys("Before  after")
        box.send_keys(Keys.ARROW_LEFT * 6)
        # Pasted long: kept in parts, the box showing the first, the text
        # whole everywhere else.
        self.paste(long_text)
        expected = "Before " + long_text + " after"
        WebDriverWait(self.browser.driver, 10).until(lambda d: self.browser.element("text-parts").is_displayed())
        self.assertEqual(self.whole_text(), expected)
        self.assertTrue(expected.startswith(box.get_attribute("value")))
        self.assertIn("part 1 of", self.browser.element("text-parts-note").text)
        self.assertEqual(self.ranked(), native_candidates(expected.encode()))
        # Ctrl+Z takes the paste back, and so it does when pressed at once,
        # before the page has made the paste: what comes after a paste waits
        # for it.
        for at_once in (False, True):
            with self.subTest(undo_at_once=at_once):
                if at_once:
                    self.paste(long_text)
                self.undo()
                WebDriverWait(self.browser.driver, 10).until(lambda d: self.whole_text() == "Before  after")
                self.assertFalse(self.browser.element("text-parts").is_displayed())
                self.assertEqual(self.result(), "Ehiruh  diwhu")
        # Select all and type: the whole text is replaced, not the part.
        self.paste(long_text)
        WebDriverWait(self.browser.driver, 10).until(lambda d: self.browser.element("text-parts").is_displayed())
        self.select_all()
        self.assertIn("all of it is selected", self.browser.element("text-parts-note").text)
        box.send_keys("Zkhuh duh brx?")
        self.assertEqual(self.whole_text(), "Zkhuh duh brx?")
        self.assertFalse(self.browser.element("text-parts").is_displayed())
        self.assertEqual(self.ranked()[0][0], 3)
        self.assertEqual(self.result(), "Cnkxk gxk eua?")
        # And select all and paste.
        self.paste(long_text)
        self.select_all()
        self.paste("Wkh glh lv fdvw")
        self.assertEqual(self.whole_text(), "Wkh glh lv fdvw")
        self.assertEqual(self.ranked()[0][0], 3)
        # Clearing the whole text asks nothing, but says how to bring it back,
        # and Ctrl+Z or Undo does.
        for way in ("keys", "button"):
            with self.subTest(undo=way):
                self.select_all()
                self.paste(long_text)
                self.browser.element("clear-text").click()
                self.assertEqual(self.whole_text(), "")
                self.assertEqual(self.result(), "")
                self.assertIn("Ctrl+Z", self.browser.element("text-note").text)
                if way == "keys":
                    self.focus("text")
                    self.undo()
                else:
                    self.browser.element("undo-text").click()
                WebDriverWait(self.browser.driver, 10).until(lambda d: self.whole_text() == long_text)
                self.assertFalse(self.browser.element("undo-text").is_displayed())
                self.assertTrue(self.result().startswith(native(long_text[:1000].encode(), 3, False).decode()[:900]))

    def drop_text(self, text, into="text"):
        """Drags `text` from another program and drops it below the last line
        of the element, as the browser's own drag and drop does."""
        driver = self.browser.driver
        x, y = self.script("const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                           "return [r.x + r.width / 2, r.y + r.height - 5]", into)
        data = {"items": [{"mimeType": "text/plain", "data": text}], "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            driver.execute_cdp_cmd("Input.dispatchDragEvent", {"type": kind, "x": x, "y": y, "data": data})

    def test_a_long_drop_and_a_select_all_from_the_menu_work_on_the_whole_text(self):
        with open("/usr/share/common-licenses/GPL-3", "rb") as file:
            long_text = (file.read().decode() * 20)[:600_000]
        box = self.browser.element("text")
        self.set_options(3, False)
        self.choose_language("en")
        box.send_keys("Short note. ")
        # Dropped long: kept in parts as a long paste is, at the drop point,
        # the box showing the first part.
        self.drop_text(long_text)
        WebDriverWait(self.browser.driver, 10).until(lambda d: self.browser.element("text-parts").is_displayed())
        self.assertEqual(self.whole_text(), "Short note. " + long_text)
        self.assertIn("part 1 of", self.browser.element("text-parts-note").text)
        self.assertTrue(box.get_attribute("value").startswith("Short note. "))
        self.undo()
        WebDriverWait(self.browser.driver, 10).until(lambda d: self.whole_text() == "Short note. ")
        # A short drop is the browser's own.
        self.drop_text("Dropped.")
        self.assertEqual(self.whole_text(), "Short note. Dropped.")
        # The context menu's Select all is the editing command alone, with no
        # key the page could know; and a selection of all the part in view by
        # hand. Either selects the whole text, which typing or a deletion
        # replaces.
        ways = {"menu": lambda: self.press("F20", "F20", ["selectAll"]),
                "shift and arrows": lambda: (self.press("Home", "Home", ["moveToBeginningOfDocument"], modifiers=2),
                                             self.press("End", "End", ["moveToEndOfDocumentAndModifySelection"],
                                                        modifiers=10))}
        # Cut takes all of it too, and Ctrl+Z brings it back.
        self.drop_text(long_text)
        WebDriverWait(self.browser.driver, 10).until(lambda d: self.browser.element("text-parts").is_displayed())
        self.focus("text")
        ways["menu"]()
        self.press("x", "KeyX", ["cut"], modifiers=2)
        self.assertEqual(self.whole_text(), "")
        self.assertEqual(self.script("return navigator.clipboard.readText()"), "Short note. Dropped." + long_text)
        self.undo()
        WebDriverWait(self.browser.driver, 10).until(lambda d: self.whole_text() == "Short note. Dropped." + long_text)
        self.select_all()
        self.press("Delete", "Delete", ["deleteForward"])
        for way, select in ways.items():
            for replacement in ("Zkhuh duh brx?", ""):
                with self.subTest(way=way, replacement=replacement):
                    self.drop_text(long_text)
                    WebDriverWait(self.browser.driver, 10).until(
                        lambda d: self.browser.element("text-parts").is_displayed())
                    self.focus("text")
                    select()
                    WebDriverWait(self.browser.driver, 5).until(
                        lambda d: "all of it is selected" in self.browser.element("text-parts-note").text)
                    if replacement:
                        box.send_keys(replacement)
                    else:
                        self.press("Delete", "Delete", ["deleteForward"])
                    self.assertEqual(self.whole_text(), replacement)
                    self.assertFalse(self.browser.element("text-parts").is_displayed())
        self.assertEqual(self.result(), "")
        # The part in view selected once it is all of the text is no longer
        # the whole text's: one part of a text in parts selected by hand.
        self.drop_text(long_text)
        WebDriverWait(self.browser.driver, 10).until(lambda d: self.browser.element("text-parts").is_displayed())
        self.focus("text")
        self.press("Home", "Home", ["moveToBeginningOfDocument"], modifiers=2)
        self.press("ArrowRight", "ArrowRight", ["moveRightAndModifySelection"], modifiers=8)
        box.send_keys("X")
        self.assertEqual(self.whole_text(), "X" + long_text[1:])

    def file_runs(self):
        """How many times the page has finished a file: each run replaces the
        status's timing."""
        return self.script("return window.fileRuns || 0")

    def count_file_runs(self):
        self.script("window.fileRuns = 0; new MutationObserver(() => {"
                    " if (document.getElementById('file-status').dataset.seconds) window.fileRuns++; })"
                    ".observe(document.getElementById('file-status'), {attributes: true,"
                    " attributeFilter: ['data-seconds']})")

    def test_files_are_taken_again_and_follow_the_settings(self):
        data = b"Hello, World! " * 1000
        with tempfile.TemporaryDirectory(prefix="caesar-upload-") as folder:
            path = os.path.join(folder, "hello.txt")
            with open(path, "wb") as file:
                file.write(data)
            self.set_options(3, False)
            self.count_file_runs()
            # The same file chosen twice is processed twice.
            for run in (1, 2):
                self.browser.element("file").send_keys(path)
                WebDriverWait(self.browser.driver, 30).until(lambda d: self.file_runs() == run)
            self.assertEqual(self.browser.element("file-status").get_attribute("data-on-disk"), "true")
            self.assertIn("written to disk", self.browser.element("file-status").text)
            # A new shift takes the old link away at once and then redoes it.
            self.set_options(5, True)
            self.assertFalse(self.browser.element("download").is_displayed())
            link = self.browser.wait_visible("download", 30)
            self.assertEqual(self.file_runs(), 3)
            self.assertEqual(link.get_attribute("download"), "deciphered-hello.txt")
            link.click()
            self.assertEqual(self.downloaded("deciphered-hello.txt"), native(data, 5, True))
            # A shift that is not valid leaves no link.
            self.set_options("x", True)
            time.sleep(0.6)
            self.assertFalse(self.browser.element("download").is_displayed())
            self.assertIn("Set a valid shift", self.browser.element("file-status").text)
            # Results replaced, and a job stopped half way, leave nothing stored.
            large = os.path.join(folder, "large.bin")
            with open(large, "wb") as file:
                file.truncate(256 << 20)
            self.set_options(3, False)
            self.browser.element("file").send_keys(large)
            WebDriverWait(self.browser.driver, 30).until(lambda d: self.stored_results() == 1)
            self.set_options(4, False)
            self.browser.wait_visible("download", 120)
            self.set_options("x", False)
            WebDriverWait(self.browser.driver, 10).until(lambda d: self.stored_results() == 0)

    def stored_results(self):
        return self.browser.driver.execute_async_script("""
            const done = arguments[0];
            navigator.storage.getDirectory()
                .then((root) => root.getDirectoryHandle('caesar-results', {create: true}))
                .then(async (folder) => { let count = 0; for await (const name of folder.keys()) count++; done(count); });""")

    def test_without_disk_writes_the_result_is_kept_in_memory_and_said_so(self):
        self.browser.open(self.root + NO_DISK)
        data = bytes(range(256)) * 64
        with tempfile.TemporaryDirectory(prefix="caesar-upload-") as folder:
            path = os.path.join(folder, "bytes.bin")
            with open(path, "wb") as file:
                file.write(data)
            self.set_options(-4, False)
            link = self.browser.upload(path)
            status = self.browser.element("file-status")
            self.assertEqual(status.get_attribute("data-on-disk"), "false")
            self.assertIn("kept the result in memory", status.text)
            link.click()
            self.assertEqual(self.downloaded("bytes.bin.caesar"), native(data, -4, False))

    def drop(self, target, names):
        """Drags files of those names over `target` and drops them there;
        returns whether the page took the drop from the browser."""
        return self.script("""
            const target = document.querySelector(arguments[0]);
            const transfer = new DataTransfer();
            for (const name of arguments[1]) transfer.items.add(new File(['Hello, ' + name], name));
            const fire = (type) => target.dispatchEvent(
                new DragEvent(type, {dataTransfer: transfer, bubbles: true, cancelable: true}));
            fire('dragenter');
            const over = !fire('dragover');
            return over && !fire('drop');""", target, names)

    def test_a_drop_anywhere_is_taken(self):
        self.set_options(1, False)
        self.count_file_runs()
        for target in ("#drop", "h1", "#text", "footer"):
            with self.subTest(target=target):
                runs = self.file_runs()
                self.assertTrue(self.drop(target, ["note.txt"]))
                WebDriverWait(self.browser.driver, 30).until(lambda d: self.file_runs() == runs + 1)
                link = self.browser.element("download")
                self.assertEqual(link.get_attribute("download"), "note.txt.caesar")
        link.click()
        self.assertEqual(self.downloaded("note.txt.caesar"), b"Ifmmp, opuf.uyu")
        # More than one file: a clear message, and none of them processed.
        runs = self.file_runs()
        self.assertTrue(self.drop("main", ["a.txt", "b.txt"]))
        self.assertIn("2 files were dropped", self.browser.element("file-status").text)
        time.sleep(0.5)
        self.assertEqual(self.file_runs(), runs)
        self.assertEqual(self.browser.element("download").get_attribute("download"), "note.txt.caesar")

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

    def test_breaking_ranks_as_the_command_does_and_takes_a_candidate(self):
        plain = "Meet me at the old bridge after sunset and bring the map.\tTwo tabs\x01 and Zoë."
        self.choose_language("en")  # native_candidates' language
        for shift in (7, 19):
            with self.subTest(shift=shift):
                cipher = native(plain.encode(), shift, False)
                self.set_options(4, False)
                self.set_text(cipher.decode())
                # The same order and the same previews as --candidates.
                self.assertEqual(self.ranked(), native_candidates(cipher))
                self.assertIn(f"shift {shift}", self.break_status())
                # Ranking alone leaves the settings and the result alone.
                self.assertEqual(self.settings(), ("4", False))
                self.assertEqual(self.result().encode(), native(cipher, 4, False))
                self.browser.element("break").click()
                self.assertEqual(self.settings(), (str(shift), True))
                self.assertEqual(self.result(), plain)
                self.assertIn("the result above uses it", self.break_status())
                # Another pick deciphers with that one, and it is the one shown as taken.
                items = self.browser.element("candidates").find_elements(By.TAG_NAME, "li")
                items[1].find_element(By.TAG_NAME, "label").click()
                other = int(items[1].get_attribute("data-shift"))
                self.assertEqual(self.result().encode(), native(cipher, other, True))
                self.assertEqual(self.script("return document.querySelector('#candidates input:checked').value"),
                                 str(other))
                # The arrow keys move along the list, taking each candidate.
                self.browser.driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
                third = int(items[2].get_attribute("data-shift"))
                self.assertEqual(self.settings(), (str(third), True))
                self.assertEqual(self.result().encode(), native(cipher, third, True))
        # The screenshots show what the page opens with: Automatic, and the language found.
        self.choose_language("auto")
        self.set_text(native(b"Meet me at the old bridge after sunset and bring the map.", 7, False).decode())
        self.ranked()
        self.browser.element("break").click()
        for scheme in ("light", "dark"):
            self.scheme(scheme)
            self.browser.screenshot(os.path.join(SCREENSHOTS, f"page-desktop-{scheme}.png"))
        driver = self.browser.driver
        size = driver.get_window_size()
        try:
            driver.set_window_size(360, 740)
            for scheme in ("light", "dark"):
                self.scheme(scheme)
                self.browser.screenshot(os.path.join(SCREENSHOTS, f"page-phone-{scheme}.png"))
        finally:
            self.scheme("light")
            driver.set_window_size(size["width"], size["height"])

    def test_previews_show_the_text_as_it_is_as_the_command_does(self):
        self.set_options(0, True)
        for plain in ["Zażółć gęślą jaźń, stary rybak chodził każdego ranka do portu, żeby sprawdzić sieci.",
                      "Grüße aus München!\tDer alte Fischer ging jeden Morgen früh zum Hafen.",
                      "La estación\x01 del tren está cerca\x7f."]:
            with self.subTest(plain=plain):
                cipher = native(plain.encode(), 4, False)
                self.paste(cipher.decode())
                shown = self.ranked()
                self.assertEqual(shown[0][0], 4)
                expected = plain[:60].replace("\t", "\u2409").replace("\x01", "\u2401").replace("\x7f", "\u2421")
                self.assertEqual(shown[0][1], expected)
                if native_knows_languages():
                    self.assertEqual(shown, native_candidates(cipher, "auto"))
                self.select_all()

    def test_candidates_always_describe_the_text_on_screen(self):
        self.choose_language("en")  # native_candidates' language
        self.set_options(3, False)
        first = native(b"The quick brown fox jumps over the lazy dog", 5, False)
        self.set_text(first.decode())
        self.assertEqual(self.ranked()[0][0], 5)
        second = native(b"Friends, Romans, countrymen, lend me your ears", 11, False)
        self.set_text(second.decode())
        # Until the new ranking, the old one is marked as out of date.
        self.assertEqual(self.script("return document.getElementById('break-results').getAttribute('aria-busy')"),
                         "true")
        self.assertEqual(self.ranked(), native_candidates(second))
        self.assertIn("shift 11", self.break_status())
        # A text without letters just says so: no candidates, settings kept.
        for text in ("1234 5678 !?", "", "日本語 ½ €"):
            with self.subTest(text=text):
                self.set_text(text)
                expected = "" if text == "" else "The text has no letters A–Z or a–z, so there is no shift to find."
                WebDriverWait(self.browser.driver, 10).until(lambda d: self.break_status() == expected)
                self.assertTrue(self.browser.element("break-results").get_attribute("hidden"))
                self.assertFalse(self.browser.element("break").is_enabled())
                self.assertEqual(self.settings(), ("3", False))
        self.set_text(second.decode())
        self.assertEqual(self.ranked()[0][0], 11)

    def probability_texts(self):
        return self.script(
            "return Array.from(document.querySelectorAll('#candidates .candidate-probability'), (e) => e.textContent)")

    def percentages(self):
        return [float(text.rstrip("%").lstrip("<")) for text in self.probability_texts()]

    def language_found(self):
        """The language the page says it found, or None."""
        return self.script("const found = document.getElementById('language-found');"
                           "return found && found.textContent")

    def judgement(self):
        return self.browser.element("break-judgement").get_attribute("textContent")

    def set_cribs(self, text):
        crib = self.browser.element("crib")
        crib.send_keys(Keys.CONTROL, "a")
        crib.send_keys(Keys.BACK_SPACE)
        if text:
            crib.send_keys(text)

    def test_a_known_word_lists_only_the_shifts_that_give_it(self):
        plain = "Meet me at the old bridge after sunset and bring the map, Zoë."
        cipher = native(plain.encode(), 7, False)
        self.choose_language("en")  # native_candidates' language
        self.set_options(4, False)
        self.set_text(cipher.decode())
        everything = self.ranked()
        self.assertEqual(everything, native_candidates(cipher))
        # A word that only wrong shifts give: three letters of the runner-up's
        # reading, in the other case.
        runner_up = native(cipher, everything[1][0], True).decode()
        word = next(w for w in runner_up.replace(",", " ").split() if len(w) >= 3)[:3].swapcase()
        cases = [
            ([word], "some wrong shifts only"),
            (["MEET", "bridge"], "two words, both needed"),
            (["  me at the "], "a phrase, trimmed at its ends"),
            (["zoË"], "a letter beyond ASCII matched exactly"),
        ]
        for cribs, what in cases:
            with self.subTest(what):
                self.set_cribs(", ".join(cribs))
                expected = containing(cipher, [crib.strip() for crib in cribs])
                if what == "some wrong shifts only":
                    self.assertTrue(expected and 7 not in expected, expected)
                elif what == "a letter beyond ASCII matched exactly":
                    self.assertEqual(expected, set())
                else:
                    self.assertEqual(expected, {7})
                if not expected:
                    continue
                shown = self.ranked()
                # The command's order, those not giving every word left out,
                # their probabilities renormalised among them.
                self.assertEqual(shown, [c for c in everything if c[0] in expected])
                self.assertAlmostEqual(sum(self.percentages()), 100, delta=0.05 * len(shown) + 0.01)
                self.assertTrue(self.break_status().startswith(
                    f"Most probable: shift {shown[0][0]} ({self.probability_texts()[0]})"), self.break_status())
                self.assertEqual(self.settings(), ("4", False))
        # The English reading holds no such word: the best that does reads as
        # no language, and the page says so of the shifts that give it.
        self.set_cribs(word)
        best = self.ranked()[0][0]
        self.assertEqual(self.judgement().split(" makes this")[0],
                         f'No shift giving a text containing "{word}"')
        # Then it is no advice: no button for it, but any candidate is taken.
        self.assertEqual(self.break_status(), f"Most probable: shift {best} ({self.probability_texts()[0]}), "
                         "but no shift reads well: see below.")
        self.assertFalse(self.browser.element("break").is_enabled())
        self.browser.element("candidates").find_element(By.TAG_NAME, "label").click()
        self.assertEqual(self.settings(), (str(best), True))
        # No shift at all: said plainly, nothing listed, nothing to take.
        for cribs, message in [("zoË", '"zoË"'), ("flag", '"flag"'), ("meet, flag, zoë", '"meet", "flag" and "zoë"')]:
            with self.subTest(cribs=cribs):
                self.assertEqual(containing(cipher, cribs.split(", ")), set())
                self.set_cribs(cribs)
                WebDriverWait(self.browser.driver, 10).until(
                    lambda d: self.break_status() == f"No shift gives a text containing {message}.")
                self.assertTrue(self.browser.element("break-results").get_attribute("hidden"))
                self.assertFalse(self.browser.element("break").is_enabled())
                self.assertEqual(self.judgement(), "")
                self.assertEqual(self.settings(), (str(best), True))
        # An empty field lists every shift again.
        self.set_cribs(" , ")
        self.assertEqual(self.ranked(), everything)

    def shown_lines(self, count=None, timeout=30):
        """Waits until each line on its own shows the lines of the text in
        the box (`count` of them, when given); returns (shift, text) pairs in
        their order."""
        WebDriverWait(self.browser.driver, timeout, poll_frequency=0.02).until(lambda d: self.script(
            "const r = document.getElementById('result');"
            "return r.dataset.lines === 'shown' &&"
            " (arguments[0] === null || r.querySelectorAll('.line').length === arguments[0])", count))
        return [(None if shift is None else int(shift), text) for shift, text in self.script(
            "return Array.from(document.querySelectorAll('#result .line'),"
            " (line) => [line.dataset.lineShift, line.querySelector('.line-text').textContent])")]

    def test_each_line_on_its_own_tells_one_story(self):
        plain = ["The ferry leaves the island twice a day when the sea is calm.", "",
                 "Please bring a warm coat, because the wind on deck is strong.", "1999 -- 2024",
                 "Our garden grew more tomatoes this summer than we could ever eat."]
        shifts = [3, None, 3, None, 13]
        cipher = "\n".join(native(line.encode(), shift or 0, False).decode() for line, shift in zip(plain, shifts)) + "\n"
        self.paste(cipher)
        self.ranked()
        self.browser.element("each-line").click()
        self.assertEqual(self.shown_lines(5), list(zip(shifts, plain)))
        # Blank lines and lines without letters show no shift.
        self.assertEqual(self.script("return Array.from(document.querySelectorAll('#result .line-shift'),"
                                     " (e) => e.textContent)"), ["shift 3", "", "shift 3", "", "shift 13"])
        # The status speaks of the lines; what speaks of one shift for the
        # whole text, and the ways of taking one, give way.
        WebDriverWait(self.browser.driver, 10).until(lambda d: self.break_status().startswith("Each line"))
        self.assertRegex(self.break_status(), r"^Each line on its own: 5 lines, deciphered with shifts 3 \(2 lines\) "
                         r"and 13 \(1 line\), 2 left as they are; together they read as English \(\d+\.\d%\)\.$")
        for hidden in ("break-results", "break", "break-judgement", "result-break"):
            self.assertFalse(self.browser.element(hidden).is_displayed(), hidden)
        self.assertEqual(self.settings(), ("3", False))
        # A copy by hand keeps the blank line and the last line end.
        self.script("const range = document.createRange();"
                    "range.selectNodeContents(document.getElementById('result'));"
                    "const selection = document.getSelection(); selection.removeAllRanges(); selection.addRange(range);")
        self.focus("result")
        self.press("c", "KeyC", ["copy"], modifiers=2)
        copied = self.browser.driver.execute_async_script("navigator.clipboard.readText().then(arguments[0])")
        self.assertEqual(copied, "\n".join(plain) + "\n")
        # Off: the single shift's story again.
        self.browser.element("each-line").click()
        self.assertTrue(self.browser.element("break-results").is_displayed())
        self.assertTrue(self.break_status().startswith("Most probable"), self.break_status())

    def test_each_line_on_its_own_gives_each_line_its_shift(self):
        plain = ["The ferry leaves the island twice a day when the sea is calm.",
                 "Please bring a warm coat, because the wind on deck is strong.",
                 "Our garden grew more tomatoes this summer than we could ever eat."]
        shifts = [3, 0, 13]
        cipher = b"\n".join(native(line.encode(), shift, False) for line, shift in zip(plain, shifts)) + b"\n"
        self.set_options(4, False)
        self.set_text(cipher.decode())
        single = native(cipher, 4, False)
        switch = self.browser.element("each-line")
        self.assertFalse(switch.is_selected())
        self.assertEqual(self.result().encode(), single)
        switch.click()
        self.assertEqual(self.shown_lines(3), list(zip(shifts, plain)))
        # Every shift is text beside its line, not a colour alone.
        self.assertEqual(self.script("return Array.from(document.querySelectorAll('#result .line-shift'),"
                                     " (e) => e.textContent)"), [f"shift {shift}" for shift in shifts])
        self.assertEqual(self.settings(), ("4", False))
        self.browser.screenshot(os.path.join(SCREENSHOTS, "page-lines-desktop-light.png"))
        # The download is the deciphered lines alone, byte for byte.
        self.browser.element("save-result").click()
        self.assertEqual(self.downloaded("deciphered.txt"), ("\n".join(plain) + "\n").encode())
        # The lines follow the text as it changes.
        self.set_text(cipher.decode().replace(cipher.decode().splitlines()[0], native(plain[0].encode(), 20,
                                                                                       False).decode()))
        self.assertEqual([shift for shift, _ in self.shown_lines(3)], [20, 0, 13])
        # A known word: the lines that hold it under some shift keep it, the
        # others pass as they are.
        self.set_text(cipher.decode())
        self.set_cribs("tomatoes")
        self.assertEqual(self.shown_lines(3),
                         [(0, cipher.decode().splitlines()[0]), (0, plain[1]), (13, plain[2])])
        self.set_cribs("")
        self.assertEqual(self.shown_lines(3), list(zip(shifts, plain)))
        # Off: the single shift of the settings again.
        switch.click()
        self.assertEqual(self.result().encode(), single)
        self.assertEqual(self.script("return document.querySelectorAll('#result .line').length"), 0)
        self.assertEqual(self.settings(), ("4", False))

    @staticmethod
    def long_lines_of_shifts():
        """Over a megabyte of lines of several languages, each with a shift
        of its own."""
        rng = random.Random(11)
        sentences = ["The ferry leaves the island twice a day when the sea is calm.",
                     "Der alte Fischer ging jeden Morgen zum Hafen.",
                     "Nobody remembered where the spare key to the shed was hidden.",
                     "1999 -- 2024, #7",
                     "My sister painted the kitchen yellow while we were away."]
        enciphered = {(sentence, shift): native(sentence.encode(), shift, False)
                      for sentence in sentences for shift in range(26)}
        lines = [enciphered[rng.choice(sentences), rng.randrange(26)] for _ in range(24000)]
        return b"\n".join(lines)

    def test_each_line_on_its_own_downloads_a_long_text_as_the_command_breaks_it(self):
        # Past the 64 KiB that are ranked as the text changes: the download
        # ranks every line, under every language as Automatic does, in runs
        # from several places in the text at once (over a megabyte), joined
        # into the bytes of one.
        cipher = self.long_lines_of_shifts()
        self.assertGreater(len(cipher), 1024 * 1024)
        expected = subprocess.run([NATIVE, "--crack", "--lines", "--language=auto"], input=cipher, stdout=subprocess.PIPE,
                                  check=True).stdout
        # Served cross-origin isolated, the lines are read on several threads;
        # by a server without those headers, on one: the same bytes.
        server, root = browser.serve(self.sites.name, policy_folder=SITE, isolated=False)
        PageTest.own_roots.append(root)
        self.browser.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": root.rstrip("/"), "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        try:
            for url, isolated in ((self.url, True), (root + PAGE, False)):
                with self.subTest(isolated=isolated):
                    self.browser.open(url)
                    self.assertEqual(self.script("return crossOriginIsolated"), isolated)
                    self.paste(cipher.decode())
                    # The text long, the workers of its lines get their models while
                    # the page is idle: turning each line on fetches none.
                    fetched = self.models_fetched_by_now()
                    self.assertTrue(all(count >= 2 for count in fetched.values()), fetched)
                    self.browser.element("each-line").click()
                    self.assertTrue(self.shown_lines())
                    self.browser.element("save-result").click()
                    self.assertEqual(self.downloaded("deciphered.txt"), expected)
                    self.assertEqual(self.model_requests(), fetched)
        finally:
            server.shutdown()
            server.server_close()

    def test_each_line_on_its_own_after_an_edit_downloads_the_edited_text_as_the_command_breaks_it(self):
        # After an edit, the lines are broken again only near it, from the
        # beliefs kept with the result before: the bytes stay those of the
        # whole text broken anew, wherever the edit is (the first part, from
        # the text's start; a later one, from a run that first comes to the
        # kept beliefs), and whether it adds a line or takes a line end away.
        self.paste(self.long_lines_of_shifts().decode())
        self.browser.element("each-line").click()
        self.assertTrue(self.shown_lines())
        self.browser.element("save-result").click()
        self.downloaded("deciphered.txt")
        parts = int(re.search(r"part 1 of (\d+)", self.browser.element("text-parts-note").text)[1])
        shown = 0
        # Each at the start of a line of the part, the first past `at`.
        for part, at, keys in ((0, 30, [("x", "KeyX", [], "x")]),
                               (parts // 2, 200, [("Enter", "Enter", ["insertNewline"], "\r"), ("q", "KeyQ", [], "q")]),
                               (parts // 2, 3000, [("Backspace", "Backspace", ["deleteBackward"], None)]),
                               (parts - 2, 0, [("y", "KeyY", [], "y")])):
            with self.subTest(part=part, at=at, keys=[key for key, *_ in keys]):
                while shown < part:
                    self.browser.element("next-part").click()
                    shown += 1
                self.script("const box = document.getElementById('text'); box.focus();"
                            "const at = box.value.indexOf('\\n', arguments[0]) + 1; box.setSelectionRange(at, at)", at)
                for key, code, commands, text in keys:
                    self.press(key, code, commands, text=text)
                text = self.whole_text().encode()
                expected = subprocess.run([NATIVE, "--crack", "--lines", "--language=auto"], input=text,
                                          stdout=subprocess.PIPE, check=True).stdout
                self.browser.element("save-result").click()
                self.assertEqual(self.downloaded("deciphered.txt"), expected)
        # Beliefs kept under other models are not taken for the new ones'.
        self.choose_language("en")
        self.assertTrue(self.shown_lines())
        self.browser.element("save-result").click()
        self.assertEqual(self.downloaded("deciphered.txt"), subprocess.run(
            [NATIVE, "--crack", "--lines", "--language=en"], input=text, stdout=subprocess.PIPE, check=True).stdout)

    def test_a_text_that_reads_as_no_language_is_said_to(self):
        rng = random.Random(5)
        def letters(count):
            return " ".join("".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 7)))
                            for _ in range(count))
        noise = letters(8)  # 20 letters or more
        self.set_options(4, False)
        self.set_text(noise)
        self.ranked()
        # With Automatic, it reads as none of the languages, and none is said to be found.
        self.assertTrue(self.judgement().startswith("No shift makes this read as any of the built-in languages:"),
                        self.judgement())
        self.assertIsNone(self.language_found())
        for code, name in [("en", "English"), ("de", "German")]:
            with self.subTest(language=name):
                self.choose_language(code)
                if code == "en":
                    # The ranking stays the command's.
                    self.assertEqual(self.ranked(), native_candidates(noise.encode()))
                self.ranked()
                self.assertTrue(self.judgement().startswith(f"No shift makes this read as {name}:"), self.judgement())
        self.assertIn("Most probable: shift", self.break_status())
        self.assertEqual(self.settings(), ("4", False))
        # Announced once: more of the same, ranked again and again, changes nothing.
        self.script("window.judgements = 0; new MutationObserver(() => judgements++)"
                    ".observe(document.getElementById('break-judgement'), {childList: true, characterData: true, subtree: true})")
        for _ in range(3):
            noise += " " + letters(3)
            self.set_text(noise)
            self.ranked()
        self.assertEqual(self.script("return judgements"), 0)
        # A known word under Automatic: said of the shifts that give it.
        self.choose_language("auto")
        self.set_cribs("q")
        self.ranked()
        self.assertTrue(self.judgement().startswith(
            'No shift giving a text containing "q" makes this read as any of the built-in languages:'), self.judgement())
        self.set_cribs("")
        english = native(b"Meet me at the old bridge after sunset and bring the map.", 19, False).decode()
        german = native("Wir treffen uns nach Sonnenuntergang an der alten Brücke.".encode(), 19, False).decode()
        short_noise = "qzx jvk wpq mzx"  # too few letters to judge
        for code, text in [("auto", english), ("auto", german), ("auto", short_noise), ("de", german),
                           ("de", short_noise)]:
            with self.subTest(language=code, text=text):
                self.choose_language(code)
                self.set_text(text)
                self.ranked()
                self.assertEqual(self.judgement(), "")

    def test_typing_a_text_in_keys_ranks_it(self):
        box = self.browser.element("text")
        box.click()
        box.send_keys(native(b"Attack at dawn from the north side", 2, False).decode())
        self.assertEqual(self.ranked()[0][0], 2)

    def model_requests(self):
        """How often the page has fetched each model file, by its name."""
        return self.script(
            "const counts = {};"
            "for (const { name } of performance.getEntriesByType('resource')) {"
            "  const file = name.split('/').pop();"
            "  if (file.endsWith('.model')) counts[file] = (counts[file] || 0) + 1;"
            "}"
            "return counts;")

    def models_fetched_by_now(self):
        """The model requests once every model has been fetched and no more
        come for a second."""
        seen = [None]

        def settled(_):
            now = self.model_requests()
            done = len(now) == len(LANGUAGES) and now == seen[0]
            seen[0] = now
            return done
        WebDriverWait(self.browser.driver, 30, poll_frequency=1).until(settled)
        return seen[0]

    def test_models_are_fetched_on_need_and_once(self):
        every = {f"{name}.model": 1 for name in LANGUAGES.values()}
        # Nothing to rank, nothing fetched: not at the first paint, not for a
        # text without letters, not for a language chosen before any text.
        self.assertEqual(self.model_requests(), {})
        self.set_text("12345")
        self.choose_language("de")
        time.sleep(0.5)
        self.assertEqual(self.model_requests(), {})
        # A language chosen: its model alone, once, however often it ranks
        # (the others read only a short text, below).
        self.set_text(native(SENTENCES["de"].encode(), 3, False).decode())
        self.assertEqual(self.ranked()[0][0], 3)
        self.set_text(native((SENTENCES["de"] + " Das war alles.").encode(), 3, False).decode())
        self.ranked()
        self.assertEqual(self.model_requests(), {"german.model": 1})
        self.choose_language("en")
        self.ranked()
        self.assertEqual(self.model_requests(), {"german.model": 1, "english.model": 1})
        # Automatic: every other one too, each once, and no more when it ranks again.
        self.choose_language("auto")
        self.assertEqual(self.ranked()[0][0], 3)
        self.set_text(native(SENTENCES["sv"].encode(), 3, False).decode())
        self.ranked()
        self.choose_language("sv")
        self.ranked()
        self.assertEqual(self.model_requests(), every)

    def test_models_come_compressed_and_their_arrival_is_told(self):
        # Compressed for a browser that takes gzip, and the same bytes once
        # unpacked.
        with open(os.path.join(SITE, "english.model"), "rb") as model:
            whole = model.read()
        request = urllib.request.Request(self.url + "english.model", headers={"Accept-Encoding": "gzip"})
        with urllib.request.urlopen(request) as response:
            self.assertEqual(response.headers["Content-Encoding"], "gzip")
            compressed = response.read()
        self.assertEqual(gzip.decompress(compressed), whole)
        self.assertLess(len(compressed), len(whole) * 3 / 4)
        # On a slow line (400 kbit/s), how much of how much has arrived, as
        # it arrives.
        driver = self.browser.driver
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": 50_000, "uploadThroughput": -1})
        try:
            self.choose_language("en")
            self.set_text(native(SENTENCES["en"].encode(), 3, False).decode())
            told = re.compile(rf"Fetching the English model: (\d+\.\d) of {len(whole) / 1e6:.1f} MB…")
            WebDriverWait(driver, 10, poll_frequency=0.02).until(
                lambda d: self.break_status().startswith("Fetching"))
            arrived = []
            seen = []
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                status = self.break_status()
                if not status.startswith("Fetching"):
                    break
                if not seen or seen[-1] != status:
                    seen.append(status)
                match = told.fullmatch(status)
                if match and (not arrived or arrived[-1] != float(match[1])):
                    arrived.append(float(match[1]))
                time.sleep(0.05)
            self.assertGreater(len(arrived), 2, seen)
            self.assertEqual(arrived, sorted(arrived))
            self.assertEqual(self.ranked()[0][0], 3)
        finally:
            driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
            driver.execute_cdp_cmd("Network.disable", {})

    def wait_for_status(self):
        """The status once the models are fetched."""
        WebDriverWait(self.browser.driver, 10).until(
            lambda d: self.break_status() != "" and not self.break_status().startswith("Fetching"))
        return self.break_status()

    def test_model_errors_are_told_apart(self):
        cases = [(MISSING_MODEL, "auto", "The English model could not be loaded (HTTP 404 File not found); "
                                         "Automatic needs the model of every language"),
                 (MISSING_MODEL, "en", "The English model could not be loaded (HTTP 404 File not found); "
                                       "breaking needs it"),
                 (DAMAGED_MODEL, "auto", "The English model was loaded but is damaged, so the shifts cannot be "
                                         "ranked: the page's copy of english.model must be replaced. A language "
                                         "chosen above needs only its own model."),
                 (DAMAGED_MODEL, "en", "The English model was loaded but is damaged")]
        try:
            for folder, code, message in cases:
                with self.subTest(folder=folder, language=code):
                    self.browser.open(self.root + folder)
                    self.choose_language(code)
                    self.set_text("Wkh glh lv fdvw")
                    self.assertTrue(self.wait_for_status().startswith(message), self.break_status())
                    # Told as a failure, not as what the status says otherwise.
                    self.assertIn("status-error", self.browser.element("break-status").get_attribute("class"))
                    self.assertTrue(self.browser.element("break-results").get_attribute("hidden"))
                    # The cipher itself still works.
                    self.assertEqual(self.result(), "Znk jok oy igyz")
                    # Another language needs only its own model, which is there.
                    self.choose_language("de")
                    self.set_text(native(SENTENCES["de"].encode(), 3, False).decode())
                    self.assertEqual(self.ranked()[0][0], 3)
                    self.assertEqual(self.judgement(), "")
            # Any other failure is not blamed on a model.
            self.browser.open(self.root + FAILING_RANKING)
            self.set_text("Wkh glh lv fdvw")
            status = self.wait_for_status()
            self.assertRegex(status, r"^The shifts could not be ranked: .*no ranking here")
            self.assertNotIn("model", status)
            self.assertEqual(self.result(), "Znk jok oy igyz")
        finally:
            # The 404 is on the console by design; nothing else may be.
            self.browser.driver.get_log("browser")

    def test_automatic_finds_the_language_and_says_so(self):
        # The page opens with Automatic.
        self.assertEqual(Select(self.browser.element("language")).first_selected_option.text, "Automatic")
        self.set_options(0, False)
        for shift, (code, sentence) in zip((7, 23, 5, 9, 11, 25, 19, 3, 21), SENTENCES.items()):
            with self.subTest(language=code):
                self.set_text(native(sentence.encode(), shift, False).decode())
                candidates = self.ranked()
                self.assertEqual(candidates[0][0], shift)
                found = self.language_found()
                self.assertRegex(found, rf"^{LANGUAGES_BY_CODE[code]} \((\d+\.\d|<0\.1)%\)$")
                self.assertGreater(float(found.split("(")[1].rstrip("%)")), 50)
                self.assertEqual(self.break_status(), f"Most probable: shift {shift} ({self.probability_texts()[0]}), "
                                 f"{found}; take it with the button below or pick any candidate.")
                self.assertEqual(self.judgement(), "")
                # The chart compares with the language found.
                self.assertIn(f"against {LANGUAGES_BY_CODE[code]}",
                              " ".join(self.browser.element("break-results").find_element(
                                  By.TAG_NAME, "figcaption").text.split()))
        # Taken, it deciphers the text, and the language is still said.
        self.browser.element("break").click()
        self.assertEqual(self.result(), SENTENCES["sv"])
        self.assertTrue(self.break_status().endswith(", Swedish (" + self.language_found().split("(")[1] +
                                                     "; the result above uses it."), self.break_status())
        if native_knows_languages():
            # The command weighs the languages as the page does.
            for code, sentence in SENTENCES.items():
                with self.subTest(command=code):
                    cipher = native(sentence.encode(), 11, False)
                    self.set_text(cipher.decode())
                    self.assertEqual(self.ranked(), native_candidates(cipher, "auto"))

    def test_a_language_chosen_ranks_under_it(self):
        # With the keyboard: the field is reached and changed like any other.
        self.browser.element("crib").click()
        self.browser.driver.switch_to.active_element.send_keys(Keys.SHIFT, Keys.TAB)
        select = self.browser.driver.switch_to.active_element
        self.assertEqual(select.get_attribute("id"), "language")
        select.send_keys(Keys.ARROW_DOWN)
        self.assertEqual(Select(select).first_selected_option.text, "English")
        self.assertEqual([option.text for option in Select(select).options],
                         ["Automatic"] + list(LANGUAGES_BY_CODE.values()))
        # The command's own ranking, in its language.
        cipher = native(SENTENCES["en"].encode(), 6, False)
        self.set_text(cipher.decode())
        self.assertEqual(self.ranked(), native_candidates(cipher))
        self.assertIsNone(self.language_found())
        self.assertTrue(self.break_status().startswith(f"Most probable: shift 6 ({self.probability_texts()[0]}); "))
        # German text in German and in English: the same best shift, but
        # each model's own figures, and the chart against that language.
        cipher = native(SENTENCES["de"].encode(), 6, False)
        self.set_text(cipher.decode())
        in_english = self.ranked()
        english_figures = self.percentages()
        self.choose_language("de")
        in_german = self.ranked()
        self.assertEqual(in_german[0][0], 6)
        self.assertEqual(in_english[0][0], 6)
        self.assertNotEqual((in_german, self.percentages()), (in_english, english_figures))
        self.assertIsNone(self.language_found())
        caption = " ".join(self.browser.element("break-results").find_element(By.TAG_NAME, "figcaption").text.split())
        self.assertIn("against German", caption)
        self.assertEqual(self.model_requests(), {"english.model": 1, "german.model": 1})
        # The others read a short text as it stands, as the command's do: a
        # short plain message of theirs stays plain.
        self.choose_language("en")
        polish = "Przyjdziesz dzisiaj?".encode()
        self.set_text(polish.decode())
        self.assertEqual(self.ranked(), native_candidates(polish))
        self.assertEqual(self.ranked()[0][0], 0)
        self.assertEqual(self.model_requests(), {f"{name}.model": 1 for name in LANGUAGES.values()})

    def test_long_texts_keep_every_key_quick_and_the_whole_result(self):
        with open("/usr/share/common-licenses/GPL-3", "rb") as file:
            sample = file.read()
        driver = self.browser.driver
        for size in (20_000, 1_000_000, 10_000_000):
            with self.subTest(size=size):
                self.browser.open(self.url)
                text = (sample * (size // len(sample) + 1))[:size].decode()
                self.set_options(3, False)
                self.set_text(text)
                self.ranked()
                # The boxes keep a bounded height: the rest of the page stays in reach.
                for box in ("text", "result"):
                    self.assertLess(self.browser.element(box).size["height"], 400)
                self.assertLess(self.browser.element("break").location["y"], 1500)
                # How long each takes is the benchmark's (throughput.py).
                self.script("const box = document.getElementById('text'); box.focus();"
                            "box.setSelectionRange(box.value.length, box.value.length)")
                for key in "ab":
                    for kind in ("keyDown", "keyUp"):
                        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": kind, "key": key, "text": key})
                time.sleep(0.4)
                shift = self.browser.element("shift")
                shift.send_keys(Keys.CONTROL, "a")
                shift.send_keys("-7")
                time.sleep(0.2)
                self.browser.element("decode").click()
                self.ranked()
                time.sleep(0.5)
                expected = native((text + "ab").encode(), -7, True)
                self.assertTrue(expected.decode().startswith(self.result()))
                self.browser.element("save-result").click()
                self.assertEqual(self.downloaded("deciphered.txt"), expected)
                self.browser.element("copy").click()
                WebDriverWait(driver, 30).until(lambda d: self.browser.element("copy-status").text == "Copied.")
                copied = driver.execute_async_script(
                    "navigator.clipboard.readText().then(arguments[0], (e) => arguments[0](String(e)))")
                self.assertEqual(copied.encode(), expected)
    def ciphertext(self):
        return self.browser.element("text").get_attribute("value").encode()

    def test_controls_are_labelled_and_fit_a_phone(self):
        for control in ("text", "shift", "decode", "language", "crib", "file"):
            with self.subTest(control=control):
                labels = self.browser.driver.execute_script(
                    f"return document.getElementById('{control}').labels.length")
                self.assertGreater(labels, 0)
        self.assertEqual(self.script("return document.getElementById('file-progress').ariaLabel"
                                     " || document.getElementById('file-progress').labels.length"),
                         "Progress of the file")
        # The result changes with every key: not a live region, nor inside one.
        self.assertIsNone(self.script(
            "const live = document.getElementById('result')"
            ".closest('[aria-live], [role=status], [role=alert], [role=log], output');"
            "return live && live.outerHTML"))
        driver = self.browser.driver
        size = driver.get_window_size()
        # Long enough to be kept in parts, so that their controls show too.
        self.set_text("A long line without spaces: " + "x" * 300 + " " +
                      native(b"Meet me at the old bridge after sunset", 13, False).decode() + " and" * 70000)
        self.ranked()
        self.set_options(13, True)
        self.assertTrue(self.browser.element("text-parts").is_displayed())
        try:
            # A phone, and a laptop's window at 400% zoom.
            for width in (360, 320):
                for scheme in ("light", "dark"):
                    with self.subTest(width=width, scheme=scheme):
                        driver.set_window_size(width, 740)
                        self.scheme(scheme)
                        self.assertEqual(self.script(OVERFLOW_SCRIPT), [])
        finally:
            self.scheme("light")
            driver.set_window_size(size["width"], size["height"])

    def test_contrast_in_both_schemes(self):
        # Letters that read as no language, and a known word typed: every
        # text of the Break section shows.
        self.set_text("xqjzv kwpbf mzqxj vbnkq wzpxj qkvmb")
        self.set_cribs("q")
        self.ranked()
        self.assertNotEqual(self.judgement(), "")
        self.set_options("1.5", False)  # the error text shows
        self.script("document.getElementById('file-status').textContent = 'Status';"
                    "document.getElementById('download').hidden = false;")
        try:
            for scheme in ("light", "dark"):
                with self.subTest(scheme=scheme):
                    self.scheme(scheme)
                    self.assertEqual(self.script(CONTRAST_SCRIPT), [])
            # Marked out of date, as while a new text is ranked: dimmed, and
            # still as clear.
            self.script("for (const id of ['break-status', 'break-judgement', 'break-results', 'result'])"
                        " document.getElementById(id).classList.add('stale')")
            for scheme in ("light", "dark"):
                with self.subTest(scheme=scheme, stale=True):
                    self.scheme(scheme)
                    self.assertEqual(self.script(CONTRAST_SCRIPT), [])
            # An empty box shows its placeholder.
            self.set_text("")
            for scheme in ("light", "dark"):
                with self.subTest(scheme=scheme, placeholder=True):
                    self.scheme(scheme)
                    self.assertEqual(self.script(CONTRAST_SCRIPT), [])
        finally:
            self.scheme("light")

    def test_copy_and_download_say_what_they_did_of_this_text(self):
        status = self.browser.element("copy-status")
        # An empty text has no result to copy or download.
        for button, what in (("copy", "copy"), ("save-result", "download")):
            with self.subTest(button=button):
                self.browser.element(button).click()
                self.assertEqual(status.text, f"The text is empty: there is no result to {what}.")
        self.assertEqual(os.listdir(self.downloads.name), [])
        # "Copied." is of the text copied: a key takes it away.
        box = self.browser.element("text")
        box.send_keys("abc")
        self.browser.element("copy").click()
        WebDriverWait(self.browser.driver, 10).until(lambda d: status.text == "Copied.")
        box.send_keys("d")
        self.assertEqual(status.text, "")

    def test_a_small_file_names_no_rate_it_cannot_time(self):
        with tempfile.TemporaryDirectory(prefix="caesar-upload-") as folder:
            path = os.path.join(folder, "small.txt")
            with open(path, "wb") as file:
                file.write(b"Hello\n")
            self.browser.upload(path)
            text = self.browser.element("file-status").text
            self.assertTrue(text.startswith("Done: small.txt, 6 bytes in "), text)
            self.assertNotIn("MB/s", text)

    def test_server_sends_the_page_policy_and_forbids_framing(self):
        with urllib.request.urlopen(self.url) as response:
            policy = response.headers["Content-Security-Policy"]
        self.assertIn("frame-ancestors 'none'", policy)
        # Cross-origin isolated, so that the lines of a long text are read on
        # threads.
        self.assertTrue(self.script("return crossOriginIsolated"))
        self.assertIn("default-src 'none'", policy)
        self.assertIn("script-src 'self' 'wasm-unsafe-eval'", policy)
        # The page still runs under it, worker and module included.
        self.set_text("abc")
        self.assertEqual(self.result(), "def")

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
        own = [url for url in network if url.startswith(tuple(cls.own_roots))]
        foreign = [url for url in network if not url.startswith(tuple(cls.own_roots))]
        if foreign or cls.url + "caesar.wasm" not in own:
            raise AssertionError(f"requests beyond {cls.root}: {foreign}; its own: {own}")
        # A request that the page's content security policy stopped, or any
        # other error, shows on the console.
        errors = [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
        if errors:
            raise AssertionError(f"errors on the console: {errors}")

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
