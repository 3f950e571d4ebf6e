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
//   node tools/web_page.js speed PAGE_DIR|URL   the first frame after a fresh
//                                          load and the main thread's time per
//                                          key, beside bench/web_floor.html's
// Needs puppeteer-core on NODE_PATH (test.sh installs it into build/test/node).
"use strict";

const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const browser = require("../tests/web/browser");

const IDLE_SECONDS = 10;
const FLOOR_DIR = path.join(__dirname, "..", "bench");
const FLOOR_PAGE = "web_floor.html";
const WASM_FLOOR_PAGE = "web_wasm_floor.html";  // served by bench/web_bench.sh, which builds its wasm
const SETTLE_MS = 3000;  // past the one-second start-up line
const KEY_PRESSES = 40;
const KEY_GAP_MS = 100;  // slower than the key repeat, as a user types
const SPEED_KEY_GAP_MS = 50;  // between speed's timed keys: past the key's frame (1/60 s)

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
  // Loaded only for a download: the export module, and the WOFF2 encoder for a WOFF2.
  for (const name of ["pixor_export.js", "pixor_export.wasm", "pixor_woff2.js", "pixor_woff2.wasm"]) {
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

// The first frame after a load: run in the page before its own scripts, it
// notes when the canvas is first drawn and the animation frame that follows,
// whose rendering shows the drawing, both in ms since the navigation began.
function noteFirstFrame() {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function(...args) {
    put.apply(this, args);
    if (window.firstDrawMs !== undefined) return;
    window.firstDrawMs = performance.now();
    requestAnimationFrame(() => { window.firstFrameMs = performance.now(); });
  };
}

// Loads url in a fresh browser context (empty cache and storage, no service
// worker) and gives {draw, frame} in ms; keep(page) runs before it is closed.
async function firstFrame(chromium, url, keep = async () => {}) {
  const context = await chromium.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({width: 800, height: 600});
    await page.evaluateOnNewDocument(noteFirstFrame);
    await page.goto(url);
    await page.waitForFunction(() => window.firstFrameMs !== undefined, {timeout: 15000, polling: 50});
    const times = await page.evaluate(() => ({draw: window.firstDrawMs, frame: window.firstFrameMs}));
    await keep(page);
    return times;
  } finally {
    await context.close();
  }
}

// The main thread's time per key while Right and Left move the editing cursor
// in the main menu (the floor's band), each press given time for its frame: Chrome's TaskDuration
// (the main thread's tasks, from their start to their end) and ThreadTime (its
// CPU time, which a loaded machine's waits for a core do not lengthen), in ms;
// then, over as many presses more, traced, the time in the page's own scripts
// (scriptTime): what the page itself does for a key, without the browser's
// input dispatch, style, layout, paint and commit of the frame around it.
async function keyCost(page, presses) {
  await page.waitForFunction(() => document.querySelector("#keys h2") === null ||
                                   document.querySelector("#keys h2").textContent === "Keys: Main menu",
                             {timeout: 15000});
  await page.focus("#screen");
  await new Promise(resolve => setTimeout(resolve, SPEED_KEY_GAP_MS * 10));
  const session = await page.createCDPSession();
  await session.send("Performance.enable");
  const metrics = async () => {
    const all = (await session.send("Performance.getMetrics")).metrics;
    const value = name => all.find(m => m.name === name).value;
    return {tasks: value("TaskDuration"), cpu: value("ThreadTime")};
  };
  const press = async () => {
    for (let i = 0; i < presses; ++i) {
      await page.keyboard.press(i % 2 === 0 ? "ArrowRight" : "ArrowLeft");
      await new Promise(resolve => setTimeout(resolve, SPEED_KEY_GAP_MS));
    }
  };
  const before = await metrics();
  await press();
  const after = await metrics();
  // The same presses again under Chrome's tracing (which lengthens the tasks a
  // little), for the page's own share once it has typed a first series.
  await page.tracing.start({categories: ["devtools.timeline", "v8.execute"]});
  await press();
  const scripts = scriptTime(JSON.parse(Buffer.from(await page.tracing.stop()).toString()).traceEvents);
  return {tasks: (after.tasks - before.tasks) * 1000 / presses, cpu: (after.cpu - before.cpu) * 1000 / presses,
          scripts: scripts / 1000 / presses};
}

// The time in us that the page's scripts (its handlers, timers, promise
// callbacks and what they call: wasm, canvas puts) ran on its main thread: the
// renderer's main thread that dispatched the most keydown events, the union
// of its script events' spans.
const SCRIPT_EVENTS = new Set(["FunctionCall", "RunMicrotasks", "EvaluateScript", "TimerFire",
                               "FireAnimationFrame", "FireIdleCallback", "v8.callFunction", "v8.run"]);
function scriptTime(events) {
  const threads = new Map();
  for (const e of events) {
    if (e.ph !== "X") continue;
    const key = e.pid + "/" + e.tid;
    if (!threads.has(key)) threads.set(key, {keys: 0, spans: []});
    const thread = threads.get(key);
    if (e.name === "EventDispatch" && e.args?.data?.type === "keydown") ++thread.keys;
    if (SCRIPT_EVENTS.has(e.name)) thread.spans.push([e.ts, e.ts + (e.dur || 0)]);
  }
  const main = [...threads.values()].reduce((a, b) => (b.keys > a.keys ? b : a), {keys: 0, spans: []});
  let total = 0, end = -Infinity;
  for (const [from, to] of main.spans.sort((a, b) => a[0] - b[0])) {
    if (to <= end) continue;
    total += to - Math.max(from, end);
    end = to;
  }
  return total;
}

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Pixor's page and the floor load in turn (with the wasm floor when served by
// bench/web_bench.sh, and the page at BENCH_BEFORE, an address, when given: an
// older build to set beside), BENCH_LOADS fresh loads
// each a round for BENCH_ROUNDS rounds; each round's last load of each then
// times BENCH_PRESSES keys. Prints each round's medians and the medians over
// rounds. target is the page's folder, served here with the floor from bench/,
// or the address of a server that serves both (bench/web_bench.sh).
async function speed(target) {
  const rounds = Number(process.env.BENCH_ROUNDS || 5);
  const loads = Number(process.env.BENCH_LOADS || 5);
  const presses = Number(process.env.BENCH_PRESSES || 100);
  const servers = [];
  let pixorUrl = target, floorUrl = null, wasmFloorUrl = null;
  if (/^https?:/.test(target)) {
    floorUrl = new URL(FLOOR_PAGE, target).href;
    wasmFloorUrl = new URL(WASM_FLOOR_PAGE, target).href;
  } else {
    const why = browser.missing(target);
    if (why !== null) throw new Error(why);
    servers.push(await browser.serve(target), await browser.serve(FLOOR_DIR));
    pixorUrl = servers[0].url;
    floorUrl = servers[1].url + FLOOR_PAGE;
  }
  const pages = [{name: "Pixor", url: pixorUrl}, {name: "floor", url: floorUrl}];
  if (wasmFloorUrl !== null) pages.push({name: "wasm", url: wasmFloorUrl});
  if (process.env.BENCH_BEFORE) pages.push({name: "before", url: process.env.BENCH_BEFORE});
  for (const page of pages) page.frames = [], page.keys = [];
  const chromium = await browser.launch();
  const ms = x => x.toFixed(1) + " ms";
  const keyText = k => k.tasks.toFixed(2) + " ms of tasks, " + k.cpu.toFixed(2) + " ms of CPU, " +
                       k.scripts.toFixed(2) + " ms in its scripts";
  const KEY_FIGURES = ["tasks", "cpu", "scripts"];
  const difference = (k, floor) => Object.fromEntries(KEY_FIGURES.map(name => [name, k[name] - floor[name]]));
  // What a key costs the page beyond the floor's, in the same rounds.
  const beyondText = d => "; beyond the floor " + d.tasks.toFixed(2) + " ms of tasks, " + d.cpu.toFixed(2) +
                          " ms of CPU, " + d.scripts.toFixed(2) + " ms in scripts";
  const ratio = (page, frames) => (median(frames(page)) / median(frames(pages[1]))).toFixed(2) + " x";
  try {
    // One load of each first, so that none pays for the browser's first page.
    for (const page of pages) await firstFrame(chromium, page.url);
    for (let round = 0; round < rounds; ++round) {
      const times = pages.map(() => []), keys = [];
      for (let load = 0; load < loads; ++load) {
        const last = load === loads - 1;
        for (const [i, page] of pages.entries()) {
          times[i].push(await firstFrame(chromium, page.url,
                                         async p => { if (last) keys[i] = await keyCost(p, presses); }));
        }
      }
      pages.forEach((page, i) => {
        page.frames.push(median(times[i].map(t => t.frame)));
        page.keys.push(keys[i]);
      });
      console.log("round " + (round + 1) + ":");
      pages.forEach((page, i) => {
        console.log("  " + page.name.padEnd(7) + "first frame " + ms(page.frames[round]) + " (drawn at " +
                    ms(median(times[i].map(t => t.draw))) + "), " +
                    ratio(page, p => [p.frames[round]]) + "; per key " + keyText(keys[i]) +
                    (i === 1 ? "" : beyondText(difference(keys[i], keys[1]))));
      });
    }
    console.log("medians over the rounds:");
    pages.forEach((page, i) => {
      const keys = Object.fromEntries(KEY_FIGURES.map(name => [name, median(page.keys.map(k => k[name]))]));
      // Beyond the floor: the median of the rounds' differences.
      const differences = page.keys.map((k, round) => difference(k, pages[1].keys[round]));
      const beyond = Object.fromEntries(KEY_FIGURES.map(name => [name, median(differences.map(d => d[name]))]));
      console.log("  " + page.name.padEnd(7) + "first frame " + ms(median(page.frames)) + ", " +
                  ratio(page, p => p.frames) + " the floor's; per key " + keyText(keys) +
                  (i === 1 ? "" : beyondText(beyond)));
    });
    const wasmFloor = pages.find(page => page.name === "wasm");
    if (wasmFloor !== undefined) {
      console.log("  Pixor's first frame is " + (median(pages[0].frames) / median(wasmFloor.frames)).toFixed(2) +
                  " x the wasm floor's");
    }
  } finally {
    await chromium.close();
    servers.forEach(server => server.close());
  }
}

const [command, pageDir, file, ...added] = process.argv.slice(2);
const run = command === "cost" && pageDir ? cost(pageDir)
          : command === "speed" && pageDir ? speed(pageDir)
          : command === "shot" && pageDir && file ? shot(pageDir, file, added)
          : command === "preview" && pageDir && file && added.length === 1 ? preview(pageDir, file, added[0])
          : Promise.reject(new Error("usage: web_page.js cost PAGE_DIR | shot PAGE_DIR FILE [ADD...] | " +
                                     "preview PAGE_DIR FILE FONT | speed PAGE_DIR|URL"));
run.catch(e => {
  console.error(e.message);
  process.exit(1);
});
