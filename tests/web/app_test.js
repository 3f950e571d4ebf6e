// The web page as an app in headless Chromium: which keys stay the browser's,
// the keys panel following the menu, held keys stepping evenly, the audio
// suspended after a tone, the screen's whole scale, the Extras switch and
// ?extras=, pointing and drawing with the mouse and a finger, saves outside
// the drive failing, two tabs sharing the drive,
// durable storage asked for, and the page starting offline after one visit.
// Usage: node app_test.js PAGE_DIR PIXOR_BINARY; exit status 77 when Chromium,
// puppeteer-core or the built page is missing.
"use strict";

const assert = require("assert");
const fs = require("fs");
const os = require("os");
const path = require("path");
const browser = require("./browser");

const SKIPPED = 77;
const [pageDir, pixor] = process.argv.slice(2).map(p => path.resolve(p));
const TYPEMATIC_PERIOD_MS = 92;
// Dot mode, the top-left dot of "!" set (the space's cell is never saved), back: the font has changes.
const DOT_KEYS = ["d", ...Array(8).fill("ArrowRight"), "z", "Escape"];

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

async function keys(page, list) {
  for (const key of list) await page.keyboard.press(key);
}

// Opens url in a new tab of chromium and waits until Pixor shows its main menu.
async function open(chromium, url, viewport = {width: 800, height: 600}) {
  const page = await chromium.newPage();
  await page.setViewport(viewport);
  page.on("dialog", dialog => dialog.accept());
  await page.goto(url);
  await menu(page, "Main menu");
  await page.focus("#screen");
  return page;
}

// Waits until the keys panel names the menu.
async function menu(page, name) {
  await page.waitForFunction(want => document.querySelector("#keys h2").textContent === "Keys: " + want,
                             {timeout: 15000}, name);
}

const listed = page => page.$$eval("#files code", codes => codes.map(c => c.textContent));

async function waitForList(page, want, what) {
  try {
    await page.waitForFunction(w => JSON.stringify([...document.querySelectorAll("#files code")]
                                   .map(c => c.textContent)) === w, {timeout: 10000, polling: 100}, JSON.stringify(want));
  } catch (e) {
    throw new Error(what + ": the list shows " + JSON.stringify(await listed(page)) + ", not " +
                    JSON.stringify(want));
  }
}

// File, Save as name: the prompt offers the last name, which goes first.
async function save(page, name) {
  await keys(page, ["f", "s", ...Array(16).fill("Backspace")]);
  await page.keyboard.type(name);
  await keys(page, ["Enter"]);
}

async function keysReachingBrowser(server, chromium) {
  const page = await open(chromium, server.url);
  await page.evaluate(() => {
    window.seen = [];
    window.addEventListener("keydown", e => {
      if (!/^(Control|Shift|Alt)$/.test(e.key)) window.seen.push(e.defaultPrevented);
    });
  });
  const cases = [
    ["F11", false], ["F12", false], ["Control+Equal", false], ["Control+Minus", false],
    ["Control+KeyL", false], ["Control+KeyZ", false], ["Alt+KeyF", false], ["Shift+F2", false],
    ["ArrowUp", true], ["Shift+ArrowLeft", true], ["PageDown", true], ["F1", true], ["Backquote", true],
  ];
  for (const [combo, prevented] of cases) {
    const parts = combo.split("+");
    for (const part of parts.slice(0, -1)) await page.keyboard.down(part);
    await page.keyboard.press(parts[parts.length - 1]);
    for (const part of parts.slice(0, -1).reverse()) await page.keyboard.up(part);
    const seen = await page.evaluate(() => window.seen.splice(0));
    assert.deepStrictEqual(seen, [prevented], combo + " kept from the browser: " + seen);
  }

  // The panel follows the menu; Tab leaves the screen for the rest of the page.
  for (const [key, name] of [["f", "File"], ["Escape", "Main menu"], ["d", "Dot mode"], ["Escape", "Main menu"],
                             ["o", "Option"], ["Escape", "Main menu"]]) {
    await keys(page, [key]);
    await menu(page, name).catch(async () => {
      throw new Error(key + " shows the keys of " + JSON.stringify(await page.evaluate(() => window.pixor.menu().slice(0, 80))));
    });
  }
  assert.ok(!(await page.$eval("#keys", k => k.textContent.includes("undo"))), "no extras in the panel");
  await keys(page, ["Tab"]);
  assert.notStrictEqual(await page.evaluate(() => document.activeElement.id), "screen", "Tab leaves the screen");
  await page.close();
}

// A held arrow moves the cursor once per repeat, each move its own frame.
async function evenRepeats(server, chromium) {
  const page = await open(chromium, server.url);
  await page.evaluate(() => {
    window.frames_ms = [];
    const show = Module.pixorShowRows;
    Module.pixorShowRows = (...args) => {
      const now = performance.now();
      const last = window.frames_ms[window.frames_ms.length - 1];
      if (last === undefined || now - last > 2) window.frames_ms.push(now);
      show(...args);
    };
  });
  await page.keyboard.down("ArrowRight");
  await sleep(1700);
  await page.keyboard.up("ArrowRight");
  const frames = await page.evaluate(() => window.frames_ms);
  const repeats = frames.slice(1).map((t, i) => t - frames[i]).slice(1);  // after the first step's delay
  assert.ok(repeats.length >= 9 && repeats.length <= 14, "repeats in 1.2 s: " + repeats.length);
  for (const gap of repeats) {
    assert.ok(Math.abs(gap - TYPEMATIC_PERIOD_MS) < 40,
              "repeats " + repeats.map(g => g.toFixed(0)).join(", ") + " ms apart, not every " +
              TYPEMATIC_PERIOD_MS + " ms");
  }
  await page.close();
}

// Saves to names outside the drive fail as on a disk, with a beep; the font
// keeps its changes and nothing reaches the drive. The tone over, the audio
// rests.
async function savesOutsideDrive(server, chromium, work) {
  const page = await open(chromium, server.url);
  await keys(page, DOT_KEYS);
  await page.waitForFunction(() => document.title === "Pixor - no name *");
  for (const name of ["/OUT.FNT", "../UP.FNT", "NODIR/X.FNT"]) {
    const before = (await page.evaluate(() => window.pixor.audioState())).tones;
    await save(page, name);
    await page.waitForFunction(n => window.pixor.audioState().tones > n, {timeout: 5000}, before);
    if (name === "NODIR/X.FNT") {
      browser.headless(pixor, work, [...DOT_KEYS, "f", "s", ...name, "Enter"].map(k => "key " + scriptKey(k)).join("\n") +
                     "\nshot error.png\n");
      await browser.waitForScreen(page, browser.decodePng(fs.readFileSync(path.join(work, "error.png"))),
                                  "the open error of " + name);
    }
    await keys(page, ["Enter", "Escape"]);
    await menu(page, "Main menu");
    assert.ok((await page.title()).endsWith(" *"), name + " leaves the font changed");
  }
  await sleep(1500);
  assert.deepStrictEqual(await page.evaluate(() => window.pixor.audioState()), {tones: 3, state: "suspended"},
                         "the audio rests after the tones");
  assert.deepStrictEqual(await browser.driveFiles(page), [], "nothing outside the drive is kept");
  await page.close();
}

const SCRIPT_NAMES = {Escape: "Esc", Enter: "Enter", ArrowRight: "Right"};
function scriptKey(k) { return SCRIPT_NAMES[k] || k; }

async function wholeScale(server, chromium) {
  const cases = [
    // viewport, device pixel ratio, the canvas's CSS width
    [1920, 1080, 1, 1280], [1920, 1080, 1.5, 1280], [1920, 1080, 2, 1280],
    [800, 600, 1, 640], [1366, 768, 1, 640], [1366, 768, 2, 960], [390, 844, 3, 374],
  ];
  for (const [width, height, ratio, want] of cases) {
    const page = await chromium.newPage();
    await page.setViewport({width, height, deviceScaleFactor: ratio, isMobile: width < 640});
    await page.goto(server.url);
    const box = await page.$eval("#screen", c => c.getBoundingClientRect().toJSON());
    const what = width + " x " + height + " at " + ratio;
    assert.ok(Math.abs(box.width - want) < 0.5, what + ": the screen is " + box.width + " wide, not " + want);
    assert.ok(Math.abs(box.height - want * 3 / 4) < 0.5, what + ": the screen keeps its shape");
    if (width >= 640) {
      const devicePixels = Math.round(box.width * ratio);
      assert.strictEqual(devicePixels % 640, 0, what + ": " + devicePixels + " device pixels");
    }
    await page.close();
  }
  const page = await chromium.newPage();
  await page.goto(server.url);
  // The panels go beside the screen where there is room.
  await page.setViewport({width: 1920, height: 1080});
  const [screen, aside] = await page.$$eval("#screen, aside", e => e.map(x => x.getBoundingClientRect().toJSON()));
  assert.ok(aside.left >= screen.right && aside.top < screen.bottom, "the panels beside the screen");
  await page.close();
}

const config = async page => {
  const file = (await browser.driveFiles(page)).find(f => f.name === "PIXOR.CFG");
  return file === undefined ? null : file.bytes.toString("latin1");
};

// A tab of the page's origin that keeps a write to the drive's store going
// for ms, which a read of the store waits for.
async function holdStore(chromium, url, ms) {
  const holder = await chromium.newPage();
  await holder.goto(url + "icon.svg");
  await holder.evaluate(ms => new Promise((resolve, reject) => {
    const request = indexedDB.open("/drive");
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const store = request.result.transaction(["FILE_DATA"], "readwrite").objectStore("FILE_DATA");
      const end = Date.now() + ms;
      const again = () => { if (Date.now() < end) store.get("none").onsuccess = again; };
      again();
      resolve();
    };
  }), ms);
  return holder;
}

async function extrasSwitch(server, chromium, work) {
  const page = await open(chromium, server.url);
  assert.strictEqual(await page.$eval("#extras", s => s.checked), false, "the page starts as the design");
  fs.writeFileSync(path.join(work, "PIXOR.CFG"), "NOBEEP ; quiet\r\n");
  await (await page.$("#add")).uploadFile(path.join(work, "PIXOR.CFG"));
  await waitForList(page, ["PIXOR.CFG"], "the uploaded PIXOR.CFG");

  // With changes the switch asks first; no restarts it and leaves it off.
  await page.focus("#screen");
  await keys(page, DOT_KEYS);
  await page.waitForFunction(() => document.title.endsWith(" *"));
  page.removeAllListeners("dialog");
  page.once("dialog", dialog => dialog.dismiss());
  await page.click("#extras");
  await sleep(300);
  assert.strictEqual(await page.$eval("#extras", s => s.checked), false, "no keeps the extras off");
  assert.strictEqual(await config(page), "NOBEEP ; quiet\r\n", "no leaves PIXOR.CFG");

  page.on("dialog", dialog => dialog.accept());
  await Promise.all([page.waitForNavigation(), page.click("#extras")]);
  await menu(page, "Main menu");
  assert.strictEqual(await page.$eval("#extras", s => s.checked), true, "the switch is on after the restart");
  assert.strictEqual(await config(page), "NOBEEP ; quiet\nEXTRAS\n", "EXTRAS added, the other lines kept");
  assert.ok(await page.$eval("#keys", k => k.textContent.includes("undo")), "the panel lists the extras");
  await page.focus("#screen");
  await page.evaluate(() => {
    window.seen = [];
    window.addEventListener("keydown", e => window.seen.push(e.key + " " + e.defaultPrevented));
  });
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyZ");
  await page.keyboard.up("Control");
  assert.deepStrictEqual(await page.evaluate(() => window.seen), ["Control false", "z true"],
                         "with the extras Ctrl+Z is Pixor's");

  for (const [value, on, want] of [["0", false, "NOBEEP ; quiet\n"], ["1", true, "NOBEEP ; quiet\nEXTRAS\n"]]) {
    await page.goto(server.url + "?extras=" + value);
    await menu(page, "Main menu");
    assert.strictEqual(await page.$eval("#extras", s => s.checked), on, "?extras=" + value + " sets the switch");
    assert.strictEqual(await config(page), want, "?extras=" + value + " in PIXOR.CFG");
  }

  // The program starts with the copy of PIXOR.CFG the page keeps beside the
  // drive, before the drive is read (another tab holds the store meanwhile); a
  // copy that differs from the drive's (none, as an older page left, or a
  // stale one) gives way to the drive's, which is kept from then on.
  const copy = () => page.evaluate(() => JSON.parse(localStorage.getItem("pixor-config")));
  for (const [extras, kept, what] of [[true, null, "no copy"], [false, [["PIXOR.CFG", "EXTRAS\n"]], "a stale copy"]]) {
    await page.goto(server.url + "?extras=" + (extras ? "1" : "0"));
    await menu(page, "Main menu");
    const want = [["PIXOR.CFG", await config(page)]];
    assert.deepStrictEqual(await copy(), want, "the copy follows the drive");
    await page.evaluate(k => k === null ? localStorage.removeItem("pixor-config")
                                        : localStorage.setItem("pixor-config", JSON.stringify(k)), kept);
    const holder = await holdStore(chromium, server.url, 1500);
    await page.goto(server.url);
    await page.waitForNavigation({timeout: 10000});  // the page restarts itself with the drive's
    await holder.close();
    await menu(page, "Main menu");
    await page.waitForFunction(w => localStorage.getItem("pixor-config") === w, {timeout: 5000}, JSON.stringify(want));
    assert.strictEqual(await page.$eval("#extras", s => s.checked), extras, what + ": the switch as the drive says");
    // With the extras the program points absolutely, and the page's hint says so.
    assert.strictEqual(await page.$eval("#hint", h => h.textContent.includes("point and draw")), extras,
                       what + ": the program as the drive says");
  }
  await page.close();
}

// Each tab saves its own font: the other tabs learn of it, and no tab
// removes what it did not remove.
async function twoTabs(server, chromium) {
  const a = await open(chromium, server.url);
  const b = await open(chromium, server.url);
  await a.bringToFront();
  await a.focus("#screen");
  await save(a, "FROM_A.FNT");
  await waitForList(a, ["FROM_A.FNT"], "tab A after its save");
  await waitForList(b, ["FROM_A.FNT"], "tab B after A's save");
  await b.bringToFront();
  await b.focus("#screen");
  await save(b, "FROM_B.FNT");
  await waitForList(a, ["FROM_A.FNT", "FROM_B.FNT"], "tab A after B's save");
  const fresh = await open(chromium, server.url);
  await fresh.bringToFront();
  await waitForList(fresh, ["FROM_A.FNT", "FROM_B.FNT"], "a fresh tab");

  // A hidden name is listed too, and a remove in one tab reaches the others.
  await save(fresh, ".HID.FNT");
  await waitForList(b, [".HID.FNT", "FROM_A.FNT", "FROM_B.FNT"], "tab B after the hidden save");
  await a.bringToFront();
  await a.click("#files li:nth-child(2) button");
  await waitForList(b, [".HID.FNT", "FROM_B.FNT"], "tab B after A removed FROM_A.FNT");
  await fresh.bringToFront();
  await fresh.click("#files li:nth-child(1) button");
  await waitForList(a, ["FROM_B.FNT"], "tab A after the hidden file's remove");
  const last = await open(chromium, server.url);
  assert.deepStrictEqual((await browser.driveFiles(last)).map(f => f.name), ["FROM_B.FNT"]);
  for (const page of [a, b, fresh, last]) await page.close();
}

// Durable storage is asked for once, at the first save; a refusal is told.
async function durableStorage(server, chromium) {
  const page = await chromium.newPage();
  await page.evaluateOnNewDocument(() => {
    window.persistCalls = 0;
    navigator.storage.persist = async () => { ++window.persistCalls; return false; };
  });
  await page.setViewport({width: 800, height: 600});
  await page.goto(server.url);
  await menu(page, "Main menu");
  assert.strictEqual(await page.evaluate(() => window.persistCalls), 0, "nothing asked before a save");
  await page.focus("#screen");
  await save(page, "ONE.FNT");
  await waitForList(page, ["ONE.FNT"], "the first save");
  await save(page, "TWO.FNT");
  await waitForList(page, ["ONE.FNT", "TWO.FNT"], "the second save");
  assert.strictEqual(await page.evaluate(() => window.persistCalls), 1, "asked once");
  assert.match(await page.$eval("#storage", p => p.textContent), /did not grant durable storage/);
  await page.close();
}

// After one visit the page starts with the server gone, and until then each
// visit takes the server's newer files.
async function offline(chromium, work) {
  const copy = path.join(work, "page");
  fs.mkdirSync(copy);
  for (const name of fs.readdirSync(pageDir)) fs.copyFileSync(path.join(pageDir, name), path.join(copy, name));
  const server = await browser.serve(copy);
  const page = await open(chromium, server.url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  const html = fs.readFileSync(path.join(copy, "index.html"), "latin1");
  fs.writeFileSync(path.join(copy, "index.html"), html.replace("<title>Pixor</title>",
                                                               "<title>Pixor</title><meta name=build>"));
  await page.reload();
  await menu(page, "Main menu");
  assert.ok(await page.$("meta[name=build]"), "a newer build replaces the copy");
  server.close();
  await page.reload();
  await menu(page, "Main menu");
  assert.ok(await page.$("meta[name=build]"), "the page starts with no server, as last seen");
  await page.close();
}

// With the extras a click on the screen points and draws with no pointer
// lock, and a finger draws as the mouse: a tap sets a dot and a drag paints a
// line, with the page not scrolled under it. The dots are in the blank cell
// of the space, top left; a set dot shows colour 14.
async function pointing(server, chromium) {
  const page = await open(chromium, server.url + "?extras=1", {width: 480, height: 400, hasTouch: true});
  await page.waitForFunction(() => document.getElementById("hint").textContent.startsWith("Click or touch"),
                             {timeout: 15000});
  const box = await page.$eval("#screen", c => c.getBoundingClientRect().toJSON());
  const scale = box.width / 640;
  const at = (x, y) => [box.x + (22 + 4 * x + 0.5) * scale, box.y + (152 + 4 * y + 0.5) * scale];
  async function shows(dots, what) {
    try {
      await page.waitForFunction(want => {
        const screen = document.getElementById("screen").getContext("2d");
        return want.every(([x, y]) => {
          const d = screen.getImageData(21 + 4 * x, 151 + 4 * y, 1, 1).data;
          return d[0] === 255 && d[1] === 255 && d[2] === 85;
        });
      }, {timeout: 5000, polling: 50}, dots);
    } catch (e) {
      throw new Error(what + " did not show");
    }
  }
  await page.mouse.click(...at(1, 1));
  await shows([[1, 1]], "the clicked dot");
  assert.strictEqual(await page.evaluate(() => document.pointerLockElement), null, "no pointer lock");
  await page.touchscreen.tap(...at(3, 2));
  await shows([[3, 2]], "the tapped dot");
  await page.touchscreen.touchStart(...at(5, 7));
  await page.touchscreen.touchMove(...at(5, 3));
  await page.touchscreen.touchMove(...at(5, 0));
  await page.touchscreen.touchEnd();
  await shows([0, 1, 2, 3, 4, 5, 6, 7].map(y => [5, y]), "the finger's line");
  assert.strictEqual(await page.evaluate(() => window.scrollY), 0, "the page did not scroll");
  await page.close();
}

async function main() {
  const why = browser.missing(pageDir);
  if (why !== null) {
    console.log("skipped: " + why);
    process.exit(SKIPPED);
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "pixor-web-app-"));
  const server = await browser.serve(pageDir);
  const tests = [
    ["keys", chromium => keysReachingBrowser(server, chromium)],
    ["repeat", chromium => evenRepeats(server, chromium)],
    ["outside the drive", chromium => savesOutsideDrive(server, chromium, work)],
    ["scale", chromium => wholeScale(server, chromium)],
    ["extras", chromium => extrasSwitch(server, chromium, work)],
    ["pointing", chromium => pointing(server, chromium)],
    ["two tabs", chromium => twoTabs(server, chromium)],
    ["durable storage", chromium => durableStorage(server, chromium)],
    ["offline", chromium => offline(chromium, work)],
  ];
  const only = process.env.PIXOR_WEB_TEST;
  try {
    for (const [name, test] of tests) {
      if (only && only !== name) continue;
      const chromium = await browser.launch();  // a fresh profile: an empty drive
      try {
        await test(chromium);
      } catch (e) {
        e.message = name + ": " + e.message;
        throw e;
      } finally {
        await chromium.close();
      }
    }
  } finally {
    server.close();
    fs.rmSync(work, {recursive: true, force: true});
  }
  console.log("web app: keys, panel, repeats, audio, outside the drive, scale, extras, pointing, tabs, " +
              "storage, offline as expected");
}

main().catch(e => {
  console.error(e.stack || String(e));
  process.exit(1);
});
