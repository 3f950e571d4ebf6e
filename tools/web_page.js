// Measures and pictures the built web page in headless Chromium.
//   node tools/web_page.js cost PAGE_DIR   sizes of the page, the time to its
//                                          first frame, how busy the main thread
//                                          is while Pixor waits in the main menu
//                                          (10 s) and for each key that moves
//                                          the cursor there
//   node tools/web_page.js shot PAGE_DIR FILE [ADD...]   a PNG of the whole page,
//                                          with the files ADD put into its drive
//   node tools/web_page.js preview PAGE_DIR FILE FONT   a PNG of the screen and
//                                          the preview under it, FONT opened
// Needs puppeteer-core on NODE_PATH (test.sh installs it into build/test/node).
"use strict";

const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const browser = require("../tests/web/browser");

const IDLE_SECONDS = 10;
const SETTLE_MS = 3000;  // past the one-second start-up line
const KEY_PRESSES = 40;
const KEY_GAP_MS = 100;  // slower than the key repeat, as a user types

async function withPage(pageDir, use) {
  const why = browser.missing(pageDir);
  if (why !== null) throw new Error(why);
  const server = await browser.serve(pageDir);
  const chromium = await browser.launch();
  try {
    const page = await chromium.newPage();
    await page.setViewport({width: 800, height: 600});
    // The time of the first frame, from the page's own start.
    await page.evaluateOnNewDocument(() => {
      const module = {};
      let show = null;
      Object.defineProperty(module, "pixorShowRows", {
        get: () => show,
        set: f => {
          show = (...args) => {
            if (window.firstFrameMs === undefined) window.firstFrameMs = performance.now();
            return f(...args);
          };
        },
      });
      window.Module = module;
    });
    await page.goto(server.url);
    await new Promise(resolve => setTimeout(resolve, SETTLE_MS));
    return await use(page);
  } finally {
    await chromium.close();
    server.close();
  }
}

function sizes(pageDir) {
  let raw = 0, gzipped = 0;
  for (const name of ["index.html", "pixor.js", "pixor.wasm", "sw.js", "manifest.webmanifest", "icon.svg"]) {
    const bytes = fs.readFileSync(path.join(pageDir, name));
    const packed = zlib.gzipSync(bytes, {level: 9}).length;
    console.log(name.padEnd(21) + String(bytes.length).padStart(8) + " bytes, " +
                String(packed).padStart(7) + " gzipped");
    raw += bytes.length;
    gzipped += packed;
  }
  console.log("whole page".padEnd(21) + String(raw).padStart(8) + " bytes, " + String(gzipped).padStart(7) + " gzipped");
  // Loaded only for a WOFF2 export.
  for (const name of ["pixor_woff2.js", "pixor_woff2.wasm"]) {
    const bytes = fs.readFileSync(path.join(pageDir, name));
    console.log(name.padEnd(21) + String(bytes.length).padStart(8) + " bytes, " +
                String(zlib.gzipSync(bytes, {level: 9}).length).padStart(7) + " gzipped, on demand");
  }
}

async function cost(pageDir) {
  sizes(pageDir);
  await withPage(pageDir, async page => {
    const session = await page.createCDPSession();
    await session.send("Performance.enable");
    const metric = async name =>
      (await session.send("Performance.getMetrics")).metrics.find(m => m.name === name).value;
    const before = await metric("TaskDuration");
    const startedMs = Date.now();
    await new Promise(resolve => setTimeout(resolve, IDLE_SECONDS * 1000));
    const busy = await metric("TaskDuration") - before;
    const seconds = (Date.now() - startedMs) / 1000;
    console.log("main thread busy " + (busy * 1000).toFixed(1) + " ms in " + seconds.toFixed(1) +
                " s waiting in the main menu: " + (100 * busy / seconds).toFixed(2) + " %");
    console.log("first frame " + (await page.evaluate(() => window.firstFrameMs)).toFixed(0) +
                " ms after the page's start");
    await page.focus("#screen");
    const keysBefore = await metric("TaskDuration");
    for (let i = 0; i < KEY_PRESSES; ++i) {
      await page.keyboard.press(i % 2 === 0 ? "ArrowRight" : "ArrowLeft");
      await new Promise(resolve => setTimeout(resolve, KEY_GAP_MS));
    }
    const perKey = (await metric("TaskDuration") - keysBefore) / KEY_PRESSES;
    console.log("main thread busy " + (perKey * 1000).toFixed(2) + " ms a key (" + KEY_PRESSES +
                " presses of Right and Left, " + KEY_GAP_MS + " ms apart, idle time included)");
  });
}

async function shot(pageDir, file, added) {
  await withPage(pageDir, async page => {
    if (added.length > 0) {
      await (await page.$("#add")).uploadFile(...added);
      await page.waitForFunction(n => document.querySelectorAll("#files a[download]").length >= n,
                                 {}, added.length);
    }
    await page.focus("#screen");
    await page.screenshot({path: file, fullPage: true});
  });
}

// The font added to the drive and opened, once the preview is set in it.
async function preview(pageDir, file, font) {
  await withPage(pageDir, async page => {
    await (await page.$("#add")).uploadFile(font);
    await page.waitForSelector("#files a[download]");
    const name = await page.$eval("#files a[download]", a => a.download);
    await page.goto(new URL("?open=" + encodeURIComponent(name), page.url()).href);
    await page.waitForFunction(() => window.pixor.preview().family !== null, {timeout: 10000});
    await new Promise(resolve => setTimeout(resolve, SETTLE_MS));
    await (await page.$("#screenside")).screenshot({path: file});
  });
}

const [command, pageDir, file, ...added] = process.argv.slice(2);
const run = command === "cost" && pageDir ? cost(pageDir)
          : command === "shot" && pageDir && file ? shot(pageDir, file, added)
          : command === "preview" && pageDir && file && added.length === 1 ? preview(pageDir, file, added[0])
          : Promise.reject(new Error("usage: web_page.js cost PAGE_DIR | shot PAGE_DIR FILE [ADD...] | " +
                                     "preview PAGE_DIR FILE FONT"));
run.catch(e => {
  console.error(e.message);
  process.exit(1);
});
