// Shared by the browser tests and tools/web_page.js: the built page served on
// the loopback interface, Debian's Chromium started headless through
// puppeteer-core with a profile of its own, the native program run under the
// headless host, its PNG shots decoded, and the page's canvas compared with one.
"use strict";

const {execFileSync} = require("child_process");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const zlib = require("zlib");

const CHROMIUM = process.env.PIXOR_CHROMIUM || "/usr/bin/chromium";
const TYPES = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
               ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml"};

// What is missing to run a browser test, or null when nothing is; without
// pageDir, a test that needs no built page.
function missing(pageDir) {
  if (!fs.existsSync(CHROMIUM)) return "no Chromium at " + CHROMIUM;
  try {
    require.resolve("puppeteer-core");
  } catch (e) {
    return "puppeteer-core is not installed (test.sh installs it)";
  }
  if (pageDir && !fs.existsSync(path.join(pageDir, "pixor.wasm"))) return "the web page is not built (no emcc?)";
  return null;
}

// Serves the files of dir (no subfolders) on 127.0.0.1 at a free port, each
// with its type from types; close stops it at once, open connections too, as
// a server that went away.
function serve(dir, types = TYPES) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname.slice(1)) || "index.html";
    const file = path.join(dir, path.basename(name));
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, {"Content-Type": types[path.extname(file)] || "application/octet-stream"});
      res.end(data);
    });
  });
  return new Promise(resolve => server.listen(0, "127.0.0.1", () => {
    const close = () => {
      server.close();
      server.closeAllConnections();
    };
    resolve({url: "http://127.0.0.1:" + server.address().port + "/", close});
  }));
}

// Chromium with a fresh profile, so its IndexedDB starts empty; the profile
// lasts as long as the browser, so a reload keeps the drive.
async function launch() {
  const puppeteer = require("puppeteer-core");
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pixor-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: profile,
    // Chromium refuses to start as root inside its sandbox; users are not root.
    args: [...(process.getuid?.() === 0 ? ["--no-sandbox"] : []), "--disable-gpu",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--no-first-run", "--mute-audio", "--window-size=800,900"],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// Runs the native program under the headless host in dir with the script;
// the script's end (status 3) ends it.
function headless(pixor, dir, script, args = []) {
  fs.writeFileSync(path.join(dir, "script.txt"), script);
  try {
    execFileSync(pixor, args, {cwd: dir, env: {...process.env, PIXOR_SCRIPT: "script.txt"}, stdio: "pipe"});
  } catch (e) {
    if (e.status !== 3) throw new Error("headless run ended with " + e.status + ": " + e.stderr);
  }
}

// An 8-bit palette PNG as written by the headless host's shots.
function decodePng(bytes) {
  let offset = 8;
  let width = 0, height = 0, palette = null;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString("latin1", offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3 || body[12] !== 0) throw new Error("not an 8-bit palette PNG");
    } else if (type === "PLTE") {
      palette = body;
    } else if (type === "IDAT") {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const indexes = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    const row = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    for (let x = 0; x < width; ++x) {
      const left = x > 0 ? indexes[y * width + x - 1] : 0;
      const up = y > 0 ? indexes[(y - 1) * width + x] : 0;
      const corner = x > 0 && y > 0 ? indexes[(y - 1) * width + x - 1] : 0;
      let value = row[x];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      indexes[y * width + x] = value & 0xFF;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) palette.copy(rgb, i * 3, indexes[i] * 3, indexes[i] * 3 + 3);
  return {width, height, rgb};
}

// Pixels of the page's canvas that differ from the shot: a count and the first few.
async function screenDiff(page, shot) {
  return page.evaluate((width, height, rgbBase64) => {
    const canvas = document.getElementById("screen");
    if (canvas.width !== width || canvas.height !== height) {
      return {count: -1, first: ["canvas is " + canvas.width + " x " + canvas.height]};
    }
    const want = Uint8Array.from(atob(rgbBase64), c => c.charCodeAt(0));
    const got = canvas.getContext("2d").getImageData(0, 0, width, height).data;
    let count = 0;
    const first = [];
    for (let i = 0; i < width * height; ++i) {
      if (got[4 * i] === want[3 * i] && got[4 * i + 1] === want[3 * i + 1] &&
          got[4 * i + 2] === want[3 * i + 2] && got[4 * i + 3] === 255) continue;
      if (count++ < 4) {
        first.push("(" + i % width + "," + Math.floor(i / width) + ") is " +
                   Array.from(got.subarray(4 * i, 4 * i + 3)).join("/") + " not " +
                   Array.from(want.subarray(3 * i, 3 * i + 3)).join("/"));
      }
    }
    return {count, first};
  }, shot.width, shot.height, shot.rgb.toString("base64"));
}

// Waits until the canvas shows the shot exactly; throws with the last
// difference when it does not within timeout_ms.
async function waitForScreen(page, shot, what, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const diff = await screenDiff(page, shot);
    if (diff.count === 0) return;
    if (Date.now() > end) {
      throw new Error(what + ": " + diff.count + " pixels differ: " + diff.first.join("; "));
    }
    await new Promise(resolve => setTimeout(resolve, 100));
  }
}

// The drive's files through window.pixor.files(), bytes as Buffers.
async function driveFiles(page) {
  const files = await page.evaluate(async () =>
    (await window.pixor.files()).map(f => ({name: f.name, bytes: Array.from(f.bytes),
                                              typed: f.bytes instanceof Uint8Array})));
  return files.map(f => ({name: f.name, bytes: Buffer.from(f.bytes), typed: f.typed}));
}

module.exports = {TYPES, missing, serve, launch, headless, decodePng, screenDiff, waitForScreen, driveFiles};
