// pixorfont's WOFF2 exports of the built-in font and a real console font
// drawn by headless Chromium through FontFace on a canvas at 8, 16 and 24 px:
// every glyph exactly as its pixels, with half coverage or more counted as ink.
// Usage: node woff2_test.js PIXORFONT DEFAULT_FONT CONSOLE_FONT; exit status
// 77 when Chromium or puppeteer-core is missing.
"use strict";

const {execFileSync} = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const browser = require("./browser");

const SKIPPED = 77;
const FIRST = 0x21, LAST = 0x7E, BASELINE = 7, COLUMNS = 16;
const [pixorfont, defaultFont, consoleFont] = process.argv.slice(2).map(p => path.resolve(p));

// The font's glyphs at scale as lines of "#" and ".", cells of 8 x 8 pixels
// in rows of COLUMNS from the space on.
function expected(fnt, scale) {
  const size = 8 * scale, count = LAST - 0x20 + 1;
  const lines = [];
  for (let y = 0; y < size * Math.ceil(count / COLUMNS); ++y) {
    let line = "";
    for (let x = 0; x < size * COLUMNS; ++x) {
      const code = 0x20 + Math.floor(y / size) * COLUMNS + Math.floor(x / size);
      const row = (y % size) / scale | 0, column = (x % size) / scale | 0;
      const ink = code >= FIRST && code <= LAST && (fnt[(code - FIRST) * 8 + row] >> (7 - column)) & 1;
      line += ink ? "#" : ".";
    }
    lines.push(line);
  }
  return lines;
}

// The canvas as Chromium draws the same cells in the WOFF2.
async function drawn(page, woff2, scale) {
  return page.evaluate(async (base64, scale, columns, baseline) => {
    const bytes = Uint8Array.from(atob(base64), c => c.charCodeAt(0));
    const face = new FontFace("Exported" + scale, bytes.buffer);
    await face.load();
    document.fonts.add(face);
    const size = 8 * scale, count = 0x7E - 0x20 + 1, rows = Math.ceil(count / columns);
    const canvas = document.createElement("canvas");
    canvas.width = size * columns;
    canvas.height = size * rows;
    const context = canvas.getContext("2d");
    context.font = size + "px Exported" + scale;
    context.textBaseline = "alphabetic";
    for (let i = 0; i < count; ++i) {
      const x = (i % columns) * size, y = Math.floor(i / columns) * size;
      context.fillText(String.fromCharCode(0x20 + i), x, y + baseline * scale);
    }
    const alpha = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const lines = [];
    for (let y = 0; y < canvas.height; ++y) {
      let line = "";
      for (let x = 0; x < canvas.width; ++x) line += alpha[4 * (y * canvas.width + x) + 3] >= 128 ? "#" : ".";
      lines.push(line);
    }
    return lines;
  }, woff2.toString("base64"), scale, COLUMNS, BASELINE);
}

async function main() {
  const why = browser.missing(null);
  if (why !== null) {
    console.log("skipped: " + why);
    process.exit(SKIPPED);
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "pixor-woff2-"));
  const consoleFnt = path.join(work, "console.fnt");
  execFileSync(pixorfont, ["import", consoleFont, consoleFnt]);
  const chromium = await browser.launch();
  let failures = 0;
  try {
    const page = await chromium.newPage();
    for (const fnt of [defaultFont, consoleFnt]) {
      const woff2File = path.join(work, path.basename(fnt) + ".woff2");
      execFileSync(pixorfont, ["export", fnt, woff2File, "--format", "woff2"]);
      const pixels = fs.readFileSync(fnt), woff2 = fs.readFileSync(woff2File);
      for (const scale of [1, 2, 3]) {
        const want = expected(pixels, scale), got = await drawn(page, woff2, scale);
        const wrong = want.findIndex((line, y) => line !== got[y]);
        if (wrong < 0) continue;
        ++failures;
        console.log(path.basename(fnt) + " at " + 8 * scale + " px differs from line " + wrong +
                    ":\n" + got.slice(wrong, wrong + 8 * scale).join("\n") + "\nwanted:\n" +
                    want.slice(wrong, wrong + 8 * scale).join("\n"));
      }
    }
  } finally {
    await chromium.close();
    fs.rmSync(work, {recursive: true, force: true});
  }
  console.log(failures === 0 ? "every glyph drawn as its pixels" : failures + " drawings differ");
  process.exit(failures === 0 ? 0 : 1);
}

main().catch(e => {
  console.error(e);
  process.exit(1);
});
