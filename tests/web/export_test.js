// The page's exports and its live preview in headless Chromium: the file list
// names each font's format and offers its exports, whose links download them;
// window.pixor.export gives the bytes of pixorfont's export of the same file
// in every format, and pixorfont's reason when it refuses one; the preview
// follows a dot set on the screen, in the TrueType font pixorfont makes of the
// edited font, and takes its own text without the keys reaching Pixor.
// Usage: node export_test.js PAGE_DIR PIXOR PIXORFONT DEFAULT_FONT CONSOLE_FONTS;
// exit status 77 when Chromium, puppeteer-core or the built page is missing.
"use strict";

const assert = require("assert");
const {execFileSync} = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const browser = require("./browser");

const SKIPPED = 77;
const [pageDir, pixor, pixorfont, defaultFont, consoleFonts] = process.argv.slice(2).map(p => path.resolve(p));
const FORMATS = ["ttf", "otb", "psf2", "bdf", "png", "c", "woff2"];
// Dot mode, eight dots right (the first dot of '!'), set it, leave.
const EDIT_KEYS = ["d", ...Array(8).fill("ArrowRight"), "z", "Escape"];
const SCRIPT_NAMES = {ArrowRight: "Right", Escape: "Esc"};
const PREVIEW_FAMILY = "Pixor preview";
const PREVIEW_PX = 32;  // four pixels per font pixel

// pixorfont's export of file as format, without SOURCE_DATE_EPOCH as on the page.
function exported(file, format, extra = []) {
  const out = path.join(path.dirname(file), "out-" + format);
  const env = {...process.env};
  delete env.SOURCE_DATE_EPOCH;
  execFileSync(pixorfont, ["export", file, out, "--format", format, "--force", ...extra], {env, stdio: "pipe"});
  return fs.readFileSync(out);
}

// pixorfont's reason for refusing to export file, after "pixorfont: FILE: ".
function refusal(file) {
  try {
    exported(file, "ttf");
  } catch (e) {
    return e.stderr.toString().trim().replace("pixorfont: " + file + ": ", "");
  }
  throw new Error("pixorfont exported " + file);
}

async function main() {
  const why = browser.missing(pageDir);
  if (why !== null) {
    console.log("skipped: " + why);
    process.exit(SKIPPED);
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "pixor-export-"));
  // The drive's files, under the names the page and pixorfont both name fonts after.
  const files = {
    "Default.fnt": {bytes: fs.readFileSync(defaultFont), kind: "Pixor"},
    "cp850-8x8.psf.gz": {bytes: fs.readFileSync(path.join(consoleFonts, "cp850-8x8.psf.gz")), kind: "PSF 1, gzip"},
    "Lat15-VGA8.psf": {bytes: execFileSync("gzip", ["-dc", path.join(consoleFonts, "Lat15-VGA8.psf.gz")]),
                       kind: "PSF 1"},
    "made.psf": {bytes: exported(defaultFont, "psf2"), kind: "PSF 2"},
    "made.bdf": {bytes: exported(defaultFont, "bdf"), kind: "BDF"},
    "Lat15-VGA16.psf.gz": {bytes: fs.readFileSync(path.join(consoleFonts, "Lat15-VGA16.psf.gz")),
                           kind: "PSF 1, gzip", refused: true},
    "notes.txt": {bytes: Buffer.from("not a font\n"), kind: ""},
    "empty.fnt": {bytes: Buffer.alloc(0), kind: ""},
    "cut.psf.gz": {bytes: fs.readFileSync(path.join(consoleFonts, "cp850-8x8.psf.gz")).subarray(0, 100), kind: ""},
  };
  for (const [name, file] of Object.entries(files)) fs.writeFileSync(path.join(work, name), file.bytes);

  // The font the preview should show after the edit: the headless host's save
  // of the same keys, as pixorfont makes it a TrueType font.
  const script = EDIT_KEYS.map(k => "key " + (SCRIPT_NAMES[k] || k)).join("\n") +
                 "\nkey F\nkey S\ntype bang.fnt\nkey Enter\n";
  browser.headless(pixor, work, script);
  const edited = fs.readFileSync(path.join(work, "BANG.FNT"));
  const previewTtf = exported(path.join(work, "BANG.FNT"), "ttf", ["--name", PREVIEW_FAMILY]);

  const server = await browser.serve(pageDir);
  const chromium = await browser.launch();
  try {
    const page = await chromium.newPage();
    await page.setViewport({width: 800, height: 900});
    await page.goto(server.url);
    await (await page.$("#add")).uploadFile(...Object.keys(files).map(name => path.join(work, name)));
    await page.waitForFunction(n => document.querySelectorAll("#files li").length === n, {timeout: 10000},
                               Object.keys(files).length);

    const listed = await page.$$eval("#files li", items => items.map(li => ({
      text: li.textContent, formats: [...li.querySelectorAll("a[data-format]")].map(a => a.dataset.format)})));
    for (const [name, file] of Object.entries(files)) {
      const item = listed.find(i => i.text.startsWith(name + " "));
      assert.ok(item !== undefined, name + " is listed");
      if (file.kind === "") {
        assert.ok(!item.text.includes(" bytes,"), name + " names no format: " + item.text);
        assert.deepStrictEqual(item.formats, [], name + " offers no export");
      } else {
        assert.ok(item.text.includes(" bytes, " + file.kind + " download"),
                  name + " is named " + file.kind + ": " + item.text);
        assert.deepStrictEqual(item.formats, FORMATS, name + " offers every export");
      }
    }

    const pageExport = (name, format) => page.evaluate(async (name, format) => {
      try {
        return {bytes: Array.from(await window.pixor.export(name, format))};
      } catch (e) {
        return {error: e.message};
      }
    }, name, format);
    for (const [name, file] of Object.entries(files)) {
      if (file.kind === "" || file.refused) continue;
      for (const format of FORMATS) {
        const got = await pageExport(name, format);
        assert.ok(got.bytes !== undefined, name + " as " + format + ": " + got.error);
        assert.ok(Buffer.from(got.bytes).equals(exported(path.join(work, name), format)),
                  name + " as " + format + " is pixorfont's export byte for byte");
      }
    }
    // A link downloads the same bytes, named after the file.
    const downloads = fs.mkdtempSync(path.join(work, "downloads-"));
    const session = await page.createCDPSession();
    await session.send("Browser.setDownloadBehavior", {behavior: "allow", downloadPath: downloads});
    await page.evaluate(() => [...document.querySelectorAll("#files li")]
      .find(li => li.firstChild.textContent === "cp850-8x8.psf.gz").querySelector('a[data-format="ttf"]').click());
    const downloaded = path.join(downloads, "cp850-8x8.ttf");
    for (const end = Date.now() + 10000; !fs.existsSync(downloaded);) {
      if (Date.now() > end) throw new Error("no download: " + fs.readdirSync(downloads));
      await new Promise(resolve => setTimeout(resolve, 100));
    }
    assert.ok(fs.readFileSync(downloaded).equals(exported(path.join(work, "cp850-8x8.psf.gz"), "ttf")),
              "the TrueType link downloads pixorfont's export");

    const refusals = [
      ["Lat15-VGA16.psf.gz", "ttf", "Lat15-VGA16.psf.gz: " + refusal(path.join(work, "Lat15-VGA16.psf.gz"))],
      ["notes.txt", "ttf", "notes.txt: not a font the page exports (Pixor, PSF or BDF)"],
      ["empty.fnt", "ttf", "empty.fnt: not a font the page exports (Pixor, PSF or BDF)"],
      ["cut.psf.gz", "ttf", "cut.psf.gz: damaged gzip data"],
      ["Default.fnt", "woff", "Default.fnt: no export named woff"],
      ["missing.fnt", "ttf", "no file missing.fnt in the drive"],
    ];
    for (const [name, format, reason] of refusals) {
      assert.deepStrictEqual(await pageExport(name, format), {error: reason}, name + " as " + format);
    }

    // The preview follows the edit, in pixorfont's TrueType of the edited font,
    // and draws its '!' with the dot set.
    await page.focus("#screen");
    for (const key of EDIT_KEYS) await page.keyboard.press(key);
    await page.waitForFunction(want => {
      const shown = window.pixor.preview().bytes;
      return shown !== null && shown.length === want.length && shown.every((b, i) => b === want[i]);
    }, {timeout: 10000}, Array.from(previewTtf));
    const drawn = await page.evaluate(async px => {
      const family = window.pixor.preview().family;
      const field = document.getElementById("preview");
      if (!getComputedStyle(field).fontFamily.includes(family)) return "the field is not set in " + family;
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = px;
      const context = canvas.getContext("2d");
      context.font = px + 'px "' + family + '"';
      context.fillText("!", 0, px * 7 / 8);
      const alpha = context.getImageData(0, 0, px, px).data;
      const rows = [];
      for (let r = 0; r < 8; ++r) {
        let row = 0;
        for (let c = 0; c < 8; ++c) {
          const at = ((r * px / 8 + px / 16) * px + c * px / 8 + px / 16) * 4 + 3;
          if (alpha[at] >= 128) row |= 0x80 >> c;
        }
        rows.push(row);
      }
      return rows;
    }, PREVIEW_PX);
    assert.deepStrictEqual(drawn, Array.from(edited.subarray(0, 8)), "the preview draws the edited '!'");

    // The field's text is the user's: typing there changes it, not the font.
    const menu = await page.evaluate(() => window.pixor.menu());
    await page.focus("#preview");
    await page.keyboard.type("fix!");
    assert.ok((await page.$eval("#preview", f => f.value)).includes("fix!"), "the preview takes typed text");
    assert.strictEqual(await page.evaluate(() => window.pixor.menu()), menu, "the keys stay out of Pixor");
  } finally {
    await chromium.close();
    server.close();
    fs.rmSync(work, {recursive: true, force: true});
  }
  console.log("web exports: formats listed, every export equal to pixorfont's, refusals, preview as expected");
}

main().catch(e => {
  console.error(e.stack || String(e));
  process.exit(1);
});
