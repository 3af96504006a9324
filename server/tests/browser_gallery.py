#!/usr/bin/python3
"""The gallery in a real browser: headless Chromium driven through ChromeDriver.

Starts mosaicon-server on a fresh database on loopback, then browses, searches,
pages, opens a logo, downloads its files (and compares their bytes with the
editor's, through mosaicon-cli when it is given), draws a logo in the page's
editor, uploads it and finds it by its keywords; again with script switched off
for browsing and downloading. Screenshots at 1280 and 390 pixels wide go into
the output folder.

    browser_gallery.py --server BIN --out DIR [--cli BIN]

Exit 77 (skipped) when Chromium, ChromeDriver or Selenium is missing.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    print("SKIP: python3-selenium is not installed")
    sys.exit(SKIP)

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
NOL_HEADER = b"NOL \x01 \xe6 \x02 H \x0e \x01 \x01 S "
SLOW = int(os.environ.get("MOSAICON_TEST_SLOWDOWN", "1"))


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def start_server(binary, folder):
    log = open(os.path.join(folder, "server.log"), "w+")
    proc = subprocess.Popen([binary, "--db", os.path.join(folder, "logos.db"), "--port", "0"],
                            stderr=log, cwd=folder)
    deadline = time.time() + 30 * SLOW
    while time.time() < deadline:
        log.seek(0)
        found = re.search(r"at http://127\.0\.0\.1:(\d+)", log.read())
        if found:
            return proc, "http://127.0.0.1:" + found.group(1)
        if proc.poll() is not None:
            break
        time.sleep(0.1)
    proc.kill()
    raise AssertionError("the server did not start")


def fetch(url):
    with urllib.request.urlopen(url, timeout=10 * SLOW) as reply:
        return reply.read()


def browser(downloads, profile, script=True):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--hide-scrollbars", "--user-data-dir=" + profile,
                 "--window-size=1280,900"):
        options.add_argument(flag)
    prefs = {"download.default_directory": downloads, "download.prompt_for_download": False}
    if not script:
        prefs["profile.managed_default_content_settings.javascript"] = 2
    options.add_experimental_option("prefs", prefs)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.set_page_load_timeout(30 * SLOW)
    return driver


def wait_for_file(folder, name):
    path = os.path.join(folder, name)
    deadline = time.time() + 20 * SLOW
    while time.time() < deadline:
        if os.path.exists(path) and not os.path.exists(path + ".crdownload"):
            with open(path, "rb") as f:
                return f.read()
        time.sleep(0.1)
    raise AssertionError("no download of " + name + " in " + str(os.listdir(folder)))


def screenshot(driver, out, name, width):
    # The viewport itself at that width, as tall as the whole page.
    metrics = {"width": width, "height": 900, "deviceScaleFactor": 1, "mobile": width < 600}
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
    metrics["height"] = min(max(driver.execute_script("return document.documentElement.scrollHeight"), 600), 6000)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
    driver.save_screenshot(os.path.join(out, "%s-%d.png" % (name, width)))
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def no_page_errors(driver):
    # The refused upload is answered 400 on purpose.
    bad = [e["message"] for e in driver.get_log("browser")
           if e["level"] == "SEVERE" and "/upload - Failed to load resource" not in e["message"]]
    check(not bad, "the browser reported: %s" % bad)


# Every type the editor writes, as the logo page offers them.
TYPES = ("nol", "bmp", "mcn", "ngg", "nlm", "otb", "wbmp", "xpm", "png")


def editor_files(cli, downloaded, folder):
    """What the editor makes of a downloaded NOL: the same logo saved in every type."""
    source = os.path.join(folder, "taken.nol")
    with open(source, "wb") as f:
        f.write(downloaded)
    made = {}
    for ext in TYPES:
        target = os.path.join(folder, "editor." + ext)
        subprocess.run([cli, "convert", source, target], check=True)
        with open(target, "rb") as f:
            made[ext] = f.read()
    return made


def run(args):
    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    work = tempfile.mkdtemp(prefix="mosaicon-browser-")
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    server, base = start_server(os.path.abspath(args.server), work)
    driver = None
    try:
        driver = browser(downloads, os.path.join(work, "profile"))
        wait = WebDriverWait(driver, 20 * SLOW)

        # The front page: seven tabs, the first category's first 25 logos.
        driver.get(base + "/")
        check(driver.find_element(By.CSS_SELECTOR, "img.title").get_attribute("alt") == "Mosaicon", "title picture")
        tabs = driver.find_elements(By.CSS_SELECTOR, ".tabs a")
        check([t.text for t in tabs] == ["Party & Fun", "Love", "Mobile", "Nature", "Erotica", "Sport & Marks",
                                         "Other"], "tabs: %s" % [t.text for t in tabs])
        cards = driver.find_elements(By.CSS_SELECTOR, ".card img")
        check(len(cards) == 25, "25 logos on the first page, not %d" % len(cards))
        check(all(c.get_attribute("alt") for c in cards), "every picture has its name as alternative text")
        check(all(driver.execute_script("return arguments[0].complete && arguments[0].naturalWidth", c) == 576
                  or driver.execute_script("return arguments[0].naturalWidth", c) == 288 for c in cards),
              "pictures load")
        screenshot(driver, out, "front", 1280)
        screenshot(driver, out, "front", 390)

        # A tab, then the next page: what the protocol answers for the same offset.
        driver.find_element(By.LINK_TEXT, "Love").click()
        wait.until(lambda d: d.find_element(By.TAG_NAME, "h1").text == "Love")
        driver.find_element(By.PARTIAL_LINK_TEXT, "Next").click()
        wait.until(lambda d: "page=2" in d.current_url)
        shown = [c.get_attribute("alt") for c in driver.find_elements(By.CSS_SELECTOR, ".card img")]
        reply = fetch(base + "/down.php?od_poz=25&cat=Love").decode()
        check(shown == [r.split("*")[0] for r in reply.split("*", 2)[2].split(";")[:-1]],
              "page 2 of Love equals the protocol's")
        check("Page 2 of" in driver.find_element(By.CSS_SELECTOR, ".pager").text, "pager")

        # A keyword search, typed and sent with Enter.
        box = driver.find_element(By.ID, "q")
        box.send_keys("kiss")
        box.submit()
        wait.until(lambda d: "q=kiss" in d.current_url)
        found = [c.get_attribute("alt") for c in driver.find_elements(By.CSS_SELECTOR, ".card img")]
        check(found and all("kiss" in n.lower() for n in found), "search for kiss: %s" % found)

        # A logo's page and its files.
        driver.find_element(By.CSS_SELECTOR, ".card a").click()
        wait.until(lambda d: "/logo/" in d.current_url)
        name = driver.find_element(By.TAG_NAME, "h1").text
        check(driver.find_element(By.CSS_SELECTOR, "img.big").get_attribute("alt") == name, "big picture")
        used = int(re.search(r"Used\s+(\d+)", driver.find_element(By.TAG_NAME, "dl").text).group(1))
        screenshot(driver, out, "logo", 1280)
        screenshot(driver, out, "logo", 390)
        record = next(r for r in fetch(base + "/down.php?od_poz=0&cat=None&str=" + name).decode().split(";")
                      if r.split("*")[-3].endswith(name))
        hex_form = record.split("*")[-2]
        bits = "".join(format(int(h, 16), "04b") for h in hex_form)
        got = {}
        for ext in TYPES:
            driver.find_element(By.LINK_TEXT, ext.upper()).click()
            got[ext] = wait_for_file(downloads, name + "." + ext)
        check(got["nol"] == NOL_HEADER + bits.encode() + b"\r\n", "the NOL download is the editor's NOL file")
        check(got["mcn"] == b"TELORIKA_NET MosaiconO" + hex_form.encode() + b"\r\n", "the MCN download")
        check(len(got["bmp"]) == 230 and got["bmp"][:2] == b"BM", "the BMP download")
        if args.cli:
            made = editor_files(args.cli, got["nol"], work)
            for ext in got:
                check(got[ext] == made[ext], "the %s download equals the editor's own %s file" % (ext, ext))
        driver.refresh()
        used_after = int(re.search(r"Used\s+(\d+)", driver.find_element(By.TAG_NAME, "dl").text).group(1))
        check(used_after == used + len(TYPES), "%d downloads count as many uses (%d, then %d)"
              % (len(TYPES), used, used_after))

        # Draw a logo in the page, upload it, find it by its keywords.
        driver.find_element(By.LINK_TEXT, "Upload a logo").click()
        canvas = wait.until(lambda d: d.find_element(By.ID, "pixel-canvas"))
        width = canvas.size["width"]
        cell = width / 72.0
        actions = ActionChains(driver)
        # Offsets are from the canvas's centre: a line across row 3, then a diagonal stroke.
        left = -width / 2 + cell / 2
        top = -canvas.size["height"] / 2 + cell / 2
        actions.move_to_element_with_offset(canvas, int(left + 2 * cell), int(top + 3 * cell)).click_and_hold()
        for x in range(3, 40):
            actions.move_by_offset(int(cell), 0)
        actions.release().perform()
        ActionChains(driver).move_to_element_with_offset(canvas, int(left + 50 * cell), int(top + 10 * cell)).click().perform()
        drawn = driver.find_element(By.ID, "pixels").get_attribute("value")
        check(re.fullmatch("[0-9A-F]{252}", drawn or ""), "the drawing is in the form: %r" % drawn)
        drawn_bits = "".join(format(int(h, 16), "04b") for h in drawn)
        check(drawn_bits.count("1") >= 30, "a line was drawn (%d pixels)" % drawn_bits.count("1"))
        check(drawn_bits[10 * 72 + 50] == "1", "the single click set its pixel")
        # The keyboard draws too: Space flips the pixel under the cursor.
        canvas.send_keys(" ")
        drawn = driver.find_element(By.ID, "pixels").get_attribute("value")
        Select(driver.find_element(By.ID, "cat")).select_by_visible_text("Nature")
        driver.find_element(By.ID, "from").send_keys("Browser <Test> & Co")
        word = "zz%d" % os.getpid()
        driver.find_element(By.ID, "key").send_keys("selenium drawn \"%s\"" % word)
        screenshot(driver, out, "upload", 1280)
        screenshot(driver, out, "upload", 390)
        driver.find_element(By.CSS_SELECTOR, "form.upload button[type=submit]").click()
        wait.until(lambda d: re.search(r"/logo/L\d{6}$", d.current_url))
        code = driver.current_url.rsplit("/", 1)[1]
        check(driver.find_element(By.TAG_NAME, "h1").text == code, "the new logo's page")
        check("Browser <Test> & Co" in driver.find_element(By.TAG_NAME, "dl").text, "uploader shown as text")
        stored = fetch(base + "/down.php?od_poz=0&cat=Nature&str=").decode()
        check(code + "*" + drawn + "*" in stored, "the drawn pixels are stored under the code")
        driver.get(base + "/")
        box = driver.find_element(By.ID, "q")
        box.send_keys(word)
        box.submit()
        wait.until(lambda d: word in d.current_url)
        check([c.get_attribute("alt") for c in driver.find_elements(By.CSS_SELECTOR, ".card img")] == [code],
              "the upload is found by its keywords")
        # A refusal shows its reason and keeps what was typed.
        driver.get(base + "/upload")
        driver.find_element(By.ID, "key").send_keys("star*bad")
        driver.find_element(By.CSS_SELECTOR, "form.upload button[type=submit]").click()
        alert = wait.until(lambda d: d.find_element(By.CSS_SELECTOR, "[role=alert]"))
        check("Not uploaded" in alert.text, "refusal shown: " + alert.text)

        # Keyboard: Tab from the top reaches the skip link, then the site's links.
        driver.get(base + "/")
        driver.find_element(By.TAG_NAME, "body").send_keys("\ue004")
        check(driver.switch_to.active_element.text == "Skip to the content", "skip link comes first")
        no_page_errors(driver)
        driver.quit()
        driver = None

        # Script off: browsing and downloading still work.
        plain_downloads = os.path.join(work, "plain")
        os.makedirs(plain_downloads)
        driver = browser(plain_downloads, os.path.join(work, "profile-plain"), script=False)
        driver.get(base + "/?cat=Sport")
        check(len(driver.find_elements(By.CSS_SELECTOR, ".card")) > 0, "a category without script")
        driver.find_element(By.CSS_SELECTOR, ".card a").click()
        name = driver.find_element(By.TAG_NAME, "h1").text
        driver.find_element(By.LINK_TEXT, "MCN").click()
        check(wait_for_file(plain_downloads, name + ".mcn").startswith(b"TELORIKA_NET MosaiconO"),
              "a download without script")
        driver.get(base + "/upload")
        check(driver.find_elements(By.ID, "file"), "the file upload is there without script")
        driver.quit()
        driver = None
    finally:
        if driver:
            try:
                driver.save_screenshot(os.path.join(out, "failure.png"))
            except Exception:
                pass
            driver.quit()
        server.terminate()
        status = server.wait(timeout=30 * SLOW)
        with open(os.path.join(work, "server.log")) as log:
            server_log = log.read()
        shutil.rmtree(work, ignore_errors=True)
    # A sanitizer's report ends the server with a status of its own.
    check(status == 0 and "Sanitizer" not in server_log,
          "the server ended with status %d:\n%s" % (status, server_log[-4000:]))
    print("browser test passed; screenshots in " + out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--cli")
    args = parser.parse_args()
    for tool in (CHROMIUM, CHROMEDRIVER):
        if not os.access(tool, os.X_OK):
            print("SKIP: %s is not installed" % tool)
            return SKIP
    run(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
