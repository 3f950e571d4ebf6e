// The web page in headless Chromium against the headless host: the start
// screen pixel for pixel, the tab's title, a font edited and saved by keyboard read back
// through window.pixor.files() and its download link, Ms-dos's message, the
// drive after a reload, a font opened from the address, a font added from the
// computer in place of one whose name differs only in case, and the mouse
// captured by a click that Pixor does not get; the page also starts from a
// server that gives its code no wasm type.
// Usage: node page_test.js PAGE_DIR PIXOR_BINARY; exit status 77 when Chromium,
// puppeteer-core or the built page is missing.
"use strict";

const assert = require("assert");
const fs = require("fs");
const os = require("os");
const path = require("path");
const browser = require("./browser");

const SKIPPED = 77;
const [pageDir, pixor] = process.argv.slice(2).map(p => path.resolve(p));

// The same keys for both hosts: Dot mode, eight dots right (the first dot of
// '!'), set it, leave, then File, Save as bang.fnt.
const EDIT_KEYS = ["d", ...Array(8).fill("ArrowRight"), "z", "Escape", "f", "s", ..."bang.fnt", "Enter"];
const SCRIPT_NAMES = {ArrowRight: "Right", Escape: "Esc", Enter: "Enter"};

function headless(dir, script, args = []) { browser.headless(pixor, dir, script, args); }

function shotIn(dir, name) { return browser.decodePng(fs.readFileSync(path.join(dir, name))); }

async function keys(page, list) {
  for (const key of list) await page.keyboard.press(key);
}

// A server that gives pixor.wasm no application/wasm type defeats streaming
// compilation; the page compiles the code from its bytes instead.
async function startsWithoutWasmType(chromium, start) {
  const server = await browser.serve(pageDir, {...browser.TYPES, ".wasm": "application/octet-stream"});
  const context = await chromium.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({width: 800, height: 600});
    await page.goto(server.url);
    await browser.waitForScreen(page, start, "start screen from a server without the wasm type");
  } finally {
    await context.close();
    server.close();
  }
}

async function main() {
  const why = browser.missing(pageDir);
  if (why !== null) {
    console.log("skipped: " + why);
    process.exit(SKIPPED);
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "pixor-web-"));
  headless(work, "shot start.png\n");
  const script = EDIT_KEYS.map(k => "key " + (SCRIPT_NAMES[k] || k)).join("\n") + "\nshot saved.png\n";
  headless(work, script);
  const saved = fs.readFileSync(path.join(work, "BANG.FNT"));
  headless(work, "shot open.png\n", ["BANG.FNT"]);
  headless(work, "move 80 40\nidle 5\nshot mouse.png\n");
  const start = shotIn(work, "start.png");

  const server = await browser.serve(pageDir);
  const chromium = await browser.launch();
  try {
    const page = await chromium.newPage();
    await page.setViewport({width: 800, height: 600});  // the screen at scale 1
    page.on("dialog", dialog => dialog.accept());  // the question before leaving the page
    await page.goto(server.url);
    await browser.waitForScreen(page, start, "start screen");
    await startsWithoutWasmType(chromium, start);
    assert.deepStrictEqual(await browser.driveFiles(page), [], "a new profile's drive is empty");

    // The list shows a file once it is stored in IndexedDB, here by the
    // program's own save; files() would store the drive itself first.
    // The tab's title names the font and marks it while it has changes.
    const title = t => page.waitForFunction(want => document.title === want, {timeout: 10000}, t);
    await title("Pixor - no name");
    await page.focus("#screen");
    const DOT_KEYS = 11;  // Dot mode, the dot and Esc
    await keys(page, EDIT_KEYS.slice(0, DOT_KEYS));
    await title("Pixor - no name *");
    await keys(page, EDIT_KEYS.slice(DOT_KEYS));
    const link = '#files a[download="BANG.FNT"]';
    await page.waitForSelector(link, {timeout: 10000});
    await title("Pixor - BANG.FNT");
    await browser.waitForScreen(page, shotIn(work, "saved.png"), "File bar after the save");
    const downloaded = await page.$eval(link, async a =>
      Array.from(new Uint8Array(await (await fetch(a.href)).arrayBuffer())));
    assert.ok(Buffer.from(downloaded).equals(saved),
              "the download link gives the bytes the headless host saved");

    // Ms-dos shows its message and waits; Enter brings the File bar back.
    await keys(page, ["m"]);
    await new Promise(resolve => setTimeout(resolve, 300));
    assert.ok((await browser.screenDiff(page, shotIn(work, "saved.png"))).count > 0,
              "Ms-dos shows a message");
    await keys(page, ["Enter"]);
    await browser.waitForScreen(page, shotIn(work, "saved.png"), "File bar after Ms-dos");

    await page.reload();
    await browser.waitForScreen(page, start, "start screen after a reload");
    const kept = await browser.driveFiles(page);
    assert.deepStrictEqual(kept.map(f => f.name), ["BANG.FNT"]);
    assert.ok(kept[0].typed, "files() gives the bytes as a Uint8Array");
    assert.ok(kept[0].bytes.equals(saved), "the drive keeps the saved bytes over a reload");

    await page.goto(server.url + "?open=BANG.FNT");
    await browser.waitForScreen(page, shotIn(work, "open.png"), "start with BANG.FNT opened");

    const upload = path.join(work, "bang.fnt");
    const other = Buffer.alloc(saved.length, 0x5A);
    fs.writeFileSync(upload, other);
    await (await page.$("#add")).uploadFile(upload);
    const end = Date.now() + 10000;
    let names;
    for (;;) {
      const now = await browser.driveFiles(page);
      names = now.map(f => f.name);
      if (now.length === 1 && now[0].bytes.equals(other)) break;
      if (Date.now() > end) throw new Error("the added bang.fnt did not replace BANG.FNT: " + names);
      await new Promise(resolve => setTimeout(resolve, 100));
    }
    assert.deepStrictEqual(names, ["BANG.FNT"], "a name in another case replaces the file");

    // At the page's scale of 1, a CSS pixel of motion is a mickey.
    await page.goto(server.url);
    await browser.waitForScreen(page, start, "start screen before the mouse");
    await page.mouse.click(300, 300);
    await page.waitForFunction(() => document.pointerLockElement !== null);
    await page.mouse.move(380, 340);
    await browser.waitForScreen(page, shotIn(work, "mouse.png"), "cursor moved by the mouse");
  } finally {
    await chromium.close();
    server.close();
    fs.rmSync(work, {recursive: true, force: true});
  }
  console.log("web page: start screen, save, download, Ms-dos, reload, open, add and mouse as expected");
}

main().catch(e => {
  console.error(e.stack || String(e));
  process.exit(1);
});
