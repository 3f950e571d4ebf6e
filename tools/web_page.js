// Measures and pictures the built web page in headless Chromium.
//   node tools/web_page.js cost PAGE_DIR   sizes of the page, and how busy the
//                                          main thread is while Pixor waits in
//                                          the main menu (10 s)
//   node tools/web_page.js shot PAGE_DIR FILE [ADD...]   a PNG of the whole page,
//                                          with the files ADD put into its drive
// Needs puppeteer-core on NODE_PATH (test.sh installs it into build/test/node).
"use strict";

const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const browser = require("../tests/web/browser");

const IDLE_SECONDS = 10;
const SETTLE_MS = 3000;  // past the one-second start-up line

async function withPage(pageDir, use) {
  const why = browser.missing(pageDir);
  if (why !== null) throw new Error(why);
  const server = await browser.serve(pageDir);
  const chromium = await browser.launch();
  try {
    const page = await chromium.newPage();
    await page.setViewport({width: 800, height: 600});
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

const [command, pageDir, file, ...added] = process.argv.slice(2);
const run = command === "cost" && pageDir ? cost(pageDir)
          : command === "shot" && pageDir && file ? shot(pageDir, file, added)
          : Promise.reject(new Error("usage: web_page.js cost PAGE_DIR | shot PAGE_DIR FILE [ADD...]"));
run.catch(e => {
  console.error(e.message);
  process.exit(1);
});
