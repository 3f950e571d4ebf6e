// The page's side of the web host, run before the program starts (emcc
// --pre-js): the drive in IndexedDB, synced file by file with the page's other
// tabs, the canvas, keys and the pointer-locked mouse handed to web_host.cpp's
// exports, the tone, the keys panel, the Extras switch, the drive's file list
// with its exports (web_fonts.cpp and the export module, web_export.cpp), the
// live preview, the offline copy, and window.pixor for automation.

(() => {
  const DRIVE = "/drive";
  const MAX_NAME_LENGTH = 63;                 // the longest name the File menu's prompt holds
  const MAX_UPLOAD_BYTES = 1024 * 1024;       // a font is 752 bytes; anything this big is no font
  const CONFIG_NAME = "PIXOR.CFG";
  const EXTRAS_LINE = "EXTRAS";
  const DRIVE_CHANNEL = "pixor-drive";        // the BroadcastChannel and the Web Lock of the drive
  const NARROW_PX = 640;                      // below this width the screen fits the width
  const MARGIN_PX = 8;
  const TONE_GAIN = 0.05;
  // BIOS shift-state bits (platform/keyboard.h) and the web host's key flags (web/web_keys.h).
  const KBD_RIGHT_SHIFT = 0x01, KBD_LEFT_SHIFT = 0x02, KBD_CTRL = 0x04, KBD_ALT = 0x08;
  const WEB_KEY_LEFT_ALT = 0x01;

  const canvas = document.getElementById("screen");
  const frameContext = canvas.getContext("2d");
  const hint = document.getElementById("hint");
  const notice = document.getElementById("notice");
  const output = document.getElementById("output");
  const fileList = document.getElementById("files");
  const picker = document.getElementById("add");
  const keysPanel = document.getElementById("keys");
  const extrasSwitch = document.getElementById("extras");
  const storageNote = document.getElementById("storage");
  const preview = document.getElementById("preview");

  let running = false;
  let started = false;              // the program's runtime is up, so its exports can be called
  let readyProgram;
  const programStarted = new Promise(resolve => { readyProgram = resolve; });
  let frame = null;                 // the ImageData on the program's frame
  let wakeProgram = null;           // ends the program's current wait early
  let readyDrive;                   // resolves once the drive is read and the program runs
  const driveReady = new Promise(resolve => { readyDrive = resolve; });
  let listUrls = [];
  let extras = false;               // the drive's PIXOR.CFG turned the extras on at the start
  let leaving = false;              // the page restarts after asking itself

  // The page's text (the hint, the keys, the drive...) is left out of its
  // first frames (index.html's "starting" class), so that the first shows the
  // screen without waiting for the text's layout and fonts: it comes in the
  // frame after the screen's first, or when the page has something to say, or
  // after STARTING_MS at the latest. The watch on the pixel ratio (whose media
  // query costs a ms or more at first) starts then too.
  const STARTING_MS = 1000;
  function showText() {
    if (!document.body.classList.contains("starting")) return;
    document.body.classList.remove("starting");
    watchRatio();
    fit();
  }
  const showTextTimer = setTimeout(showText, STARTING_MS);
  let screenShown = false;

  function say(text) {
    showText();
    notice.textContent = text;
  }

  function isTemporary(name) { return /^\..*\.pixor-(save|backup)-/.test(name); }

  // A file name Pixor can type and DOS could hold: printable ASCII, no directory.
  function usableName(name) {
    return name.length > 0 && name.length <= MAX_NAME_LENGTH && /^[\x20-\x7e]+$/.test(name) &&
           !/[\/\\]/.test(name) && name !== "." && name !== "..";
  }

  // The program's start-up line goes to its stdout; show it on the page.
  Module["print"] = text => {
    showText();
    output.hidden = false;
    output.textContent += text + "\n";
  };

  const opened = new URLSearchParams(location.search).get("open");
  Module["arguments"] = opened !== null && usableName(opened) ? [opened] : [];

  // The drive is mounted and read from IndexedDB as soon as this script has
  // run, while the program's code is still being fetched and compiled. The
  // program reads only PIXOR.CFG before its first wait (the start-up line's
  // second), so with the copy of it kept beside the drive (keptConfig) it
  // starts at once, and its waits last until the drive is read; without one
  // (no storage, or ?extras= to set) it starts once the drive is read (its
  // run dependency "drive").
  let readDriveDone;
  const driveRead = new Promise(resolve => { readDriveDone = resolve; });
  function startDrive() {
    FS.mkdir(DRIVE);
    FS.mount(IDBFS, {}, DRIVE);
    lockOutsideDrive("/");
    FS.chdir(DRIVE);
    // The program's fsync at each saved file syncs the drive.
    IDBFS.syncfs = (mount, populate, done) => syncDrive().then(() => done(null), done);
    const wanted = new URLSearchParams(location.search).get("extras");
    const setting = wanted === "1" || wanted === "0";
    const early = setting ? null : earlyConfig();
    if (early !== null) {
      // Stand-ins, replaced by the drive's files when it is read.
      early.forEach(file => FS.writeFile(DRIVE + "/" + file[0], latin1Bytes(file[1])));
      extras = extrasInConfig();
      extrasSwitch.checked = extras;
    } else {
      addRunDependency("drive");
    }
    readDrive(early).catch(() => say("The browser's storage could not be read: the drive starts empty."))
        .then(() => {
          if (setting) setExtrasLine(wanted === "1");
          extras = extrasInConfig();
          extrasSwitch.checked = extras;
          return setting ? syncDrive() : null;
        })
        .catch(() => {})
        .then(() => {
          if (early !== null && started && !sameConfig(early)) {
            // The program started with another PIXOR.CFG than the drive's.
            restartForConfig();
          } else if (early !== null) {
            // The same, or the program starts after this and reads the drive's.
            if (!sameConfig(early)) keepConfig();
            readDriveDone();
          } else {
            if (!setting) keepConfig();
            readDriveDone();
            removeRunDependency("drive");
          }
        });
  }
  queueMicrotask(startDrive);

  // The program's code: the module index.html began to fetch and compile
  // while the page loaded (pixorCode), else compiled here.
  Module["instantiateWasm"] = (imports, receive) => {
    const compiled = window.pixorCode || Promise.reject(new Error("not compiled yet"));
    compiled.catch(() => fetch("pixor.wasm", {credentials: "same-origin"}).then(r => r.arrayBuffer())
                                                                      .then(bytes => WebAssembly.compile(bytes)))
        .then(module => WebAssembly.instantiate(module, imports))
        .then(instance => receive(instance),
              e => say("Pixor's code could not be loaded (" + e.message + "): reload the page."));
    return {};
  };

  // PIXOR.CFG as the drive held it at its last read or sync, in localStorage,
  // which a page reads at once: [[name, text]] for each file of the drive that
  // the program would take for it (the name in any case), each byte a
  // character. null when the page must wait for the drive: no storage, or a
  // PIXOR.CFG too large to keep (the copy is then null). A page before the
  // copy kept none: the drive is taken to hold no PIXOR.CFG, and the page
  // restarts if it does.
  const CONFIG_COPY = "pixor-config";
  const MAX_CONFIG_COPY = 16 * 1024;
  function keptConfig(read = () => localStorage.getItem(CONFIG_COPY)) {
    try {
      const kept = read();
      return kept === null ? [] : JSON.parse(kept);
    } catch (e) {
      return null;
    }
  }

  // The copy as index.html read it, else read here.
  function earlyConfig() {
    const copy = window.pixorConfigCopy;
    return keptConfig(copy === undefined ? undefined : () => copy);
  }

  function configFiles() {
    const latin1 = bytes => {
      let text = "";
      for (let i = 0; i < bytes.length; i += 4096) text += String.fromCharCode(...bytes.subarray(i, i + 4096));
      return text;
    };
    return driveNames().filter(name => name.toUpperCase() === CONFIG_NAME)
        .map(name => [name, latin1(FS.readFile(DRIVE + "/" + name))]);
  }

  function keepConfig() {
    const files = configFiles();
    const copy = files.reduce((n, file) => n + file[1].length, 0) <= MAX_CONFIG_COPY ? files : null;
    try {
      localStorage.setItem(CONFIG_COPY, JSON.stringify(copy));
    } catch (e) {
      try {
        localStorage.setItem(CONFIG_COPY, "null");
      } catch (e2) {
        // no storage: the next page waits for the drive or finds its copy stale
      }
    }
  }

  function sameConfig(kept) { return JSON.stringify(kept) === JSON.stringify(configFiles()); }

  function latin1Bytes(text) { return Uint8Array.from(text, c => c.charCodeAt(0)); }

  // Starts the page again with the drive's PIXOR.CFG, now kept (or the copy
  // set aside); if neither took, a restart would find the same copy, so the
  // page says so instead.
  function restartForConfig() {
    keepConfig();
    const kept = keptConfig();
    if (kept === null || sameConfig(kept)) {
      leaving = true;
      location.reload();
      return;
    }
    readDriveDone();
    say(CONFIG_NAME + " is read when Pixor starts: reload the page to use it.");
  }

  // Only the drive is writable, as only it is kept: a save to any other folder
  // fails at its open, as on a write-protected disk.
  function lockOutsideDrive(dir) {
    for (const name of FS.readdir(dir)) {
      const path = (dir === "/" ? "" : dir) + "/" + name;
      if (name === "." || name === ".." || path === DRIVE) continue;
      try {
        if (FS.isDir(FS.lstat(path).mode)) lockOutsideDrive(path);
      } catch (e) {
        // /proc's nodes are made up as they are read and hold nothing to lock
      }
    }
    FS.chmod(dir, 0o555);
  }

  Module["onRuntimeInitialized"] = () => {
    running = true;
    started = true;
    // The page's own uses of the drive wait for the program and the drive's
    // read: a file listed is listed with its format, which the program tells.
    readyProgram();
    driveRead.then(() => {
      readyDrive();
      showFiles();
    });
    // After one visit the page starts with no server: a service worker keeps
    // its files. Registered once Pixor runs, so that its own fetches of them
    // wait until the page's have been served.
    if ("serviceWorker" in navigator) setTimeout(() => navigator.serviceWorker.register("sw.js").catch(() => {}));
  };

  // Waits of the program (web_host.cpp's page_wait): a timer, cut short by input.
  Module["pixorWait"] = ms => new Promise(resolve => {
    const timer = setTimeout(done, ms);
    wakeProgram = done;
    function done() {
      clearTimeout(timer);
      wakeProgram = null;
      resolve();
    }
  }).then(() => driveRead);

  function wake() { if (wakeProgram !== null) wakeProgram(); }

  function sizeCanvas(w, h) {
    if (canvas.width === w && canvas.height === h) return;
    canvas.width = w;
    canvas.height = h;
    fit();
  }

  function screenDrawn() {
    if (screenShown) return;
    screenShown = true;
    // After the animation frame that shows the screen.
    requestAnimationFrame(() => setTimeout(() => {
      clearTimeout(showTextTimer);
      showText();
    }));
  }

  // Rows first to first + count - 1 of a w x h frame of RGBA bytes, put on the
  // canvas straight from the program's memory (which never grows, so the view
  // on it stays valid).
  Module["pixorShowRows"] = (rgba, w, h, first, count) => {
    sizeCanvas(w, h);
    if (frame === null || frame.width !== w || frame.height !== h || frame.data.byteOffset !== rgba.byteOffset) {
      frame = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, w * h * 4), w, h);
    }
    frameContext.putImageData(frame, 0, 0, 0, first, w, count);
    screenDrawn();
  };

  // The whole w x h screen in one colour, given as bytes R, G, B, A from the lowest.
  Module["pixorFill"] = (w, h, rgba) => {
    sizeCanvas(w, h);
    frameContext.fillStyle = "rgb(" + (rgba & 0xFF) + "," + (rgba >>> 8 & 0xFF) + "," + (rgba >>> 16 & 0xFF) + ")";
    frameContext.fillRect(0, 0, w, h);
    screenDrawn();
  };

  Module["pixorEnded"] = status => {
    showText();
    running = false;
    if (document.pointerLockElement === canvas) document.exitPointerLock();
    say(status === 0 ? "Pixor has ended. Reload the page to start it again."
                     : "Pixor stopped at start-up with status " + status + " (its message is below); " +
                       "remove the drive's PIXOR.CFG (or add a mended one) and reload the page.");
  };

  // The largest whole number of device pixels per VGA pixel that fits the
  // window, so that every VGA pixel is a crisp square; a narrow screen (a
  // phone) fits its width instead.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const roomWidth = document.documentElement.clientWidth - 2 * MARGIN_PX;
    const roomHeight = window.innerHeight - 2 * MARGIN_PX;
    let width;
    if (roomWidth < NARROW_PX) {
      width = roomWidth;
    } else {
      const steps = Math.floor(Math.min(roomWidth * ratio / canvas.width, roomHeight * ratio / canvas.height));
      width = canvas.width * Math.max(1, steps) / ratio;
    }
    canvas.style.width = width + "px";
    canvas.style.height = width * canvas.height / canvas.width + "px";
  }
  window.addEventListener("resize", fit);
  // A change of the device pixel ratio alone (a zoom, another monitor) fires no resize.
  function watchRatio() {
    matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)")
        .addEventListener("change", () => { fit(); watchRatio(); }, {once: true});
  }
  fit();

  // The warning tone: a square wave. The audio context is made at the first
  // tone after the first click or key (browsers let a page start its audio only
  // once the user has used it; making one costs the main thread tens of ms, so
  // a key never waits for it) and runs only while a tone sounds, since a
  // running context keeps the browser busy.
  let audio = null;
  let oscillator = null;
  let tones = 0;
  let used = false;  // a click or key came
  function noteUse() { used = true; }
  Module["pixorTone"] = hz => {
    if (audio === null && (hz === 0 || !used || typeof AudioContext !== "function")) return;
    if (audio === null) audio = new AudioContext();
    if (hz === 0) {
      if (oscillator === null) return;
      oscillator.stop();
      oscillator = null;
      audio.suspend();
      return;
    }
    if (oscillator === null) {
      ++tones;
      audio.resume();
      const gain = audio.createGain();
      gain.gain.value = TONE_GAIN;
      gain.connect(audio.destination);
      oscillator = audio.createOscillator();
      oscillator.type = "square";
      oscillator.connect(gain);
      oscillator.start();
    }
    oscillator.frequency.value = hz;
  };

  // Keys: the modifiers held, by their place, for the BIOS shift state.
  const heldModifiers = new Set();
  const takenKeys = new Set();  // keys whose press went to Pixor, kept from the browser
  const keyIds = new Map();

  function shiftBits(e) {
    const held = code => heldModifiers.has(code);
    let bits = 0;
    if (e.shiftKey) bits |= held("ShiftRight") ? KBD_RIGHT_SHIFT : 0;
    if (e.shiftKey && (held("ShiftLeft") || !held("ShiftRight"))) bits |= KBD_LEFT_SHIFT;
    if (e.ctrlKey) bits |= KBD_CTRL;
    if (e.altKey) bits |= KBD_ALT;
    return bits;
  }

  function keyId(code) {
    if (!keyIds.has(code)) keyIds.set(code, keyIds.size + 1);
    return keyIds.get(code);
  }

  // The keys Pixor has a use for, by the event's code: the rest (F11, F12,
  // Ctrl+L, the browser's zoom, Tab to leave the screen...) stay the browser's.
  const NAMED_KEYS = new Set([
    "Space", "Enter", "NumpadEnter", "Escape", "Backspace", "ArrowUp", "ArrowDown", "ArrowLeft",
    "ArrowRight", "Home", "End", "PageUp", "PageDown", "Insert", "Delete", "F1", "F2", "F3", "F4",
    "F5", "F6", "F7", "F8", "F9", "F10", "Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4",
    "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9", "NumpadDecimal", "NumpadDivide",
    "NumpadMultiply", "NumpadSubtract", "NumpadAdd",
  ]);
  const EXTRAS_CTRL_LETTERS = new Set(["z", "y"]);  // undo and redo

  function takesKey(e) {
    const altGraph = e.getModifierState && e.getModifierState("AltGraph");
    const ctrlOrAlt = (e.ctrlKey || e.altKey) && !altGraph;
    if (ctrlOrAlt) {
      return extras && e.ctrlKey && !e.altKey && EXTRAS_CTRL_LETTERS.has(e.key.toLowerCase());
    }
    if (NAMED_KEYS.has(e.code)) return !(e.shiftKey && /^F\d+$/.test(e.code));
    return /^[\x21-\x7e]$/.test(e.key);  // a character: letters, digits, punctuation
  }

  canvas.addEventListener("keydown", e => {
    noteUse();
    if (/^(Shift|Control|Alt)(Left|Right)$/.test(e.code)) heldModifiers.add(e.code);
    if (!running || !takesKey(e)) return;
    e.preventDefault();
    if (e.repeat) return;  // the web host repeats held keys at the BIOS rate
    takenKeys.add(e.code);
    const key = [...e.key].length === 1 ? e.key : "";
    const flags = e.altKey && heldModifiers.has("AltLeft") ? WEB_KEY_LEFT_ALT : 0;
    const top = stackSave();
    try {
      _web_key_down(allocateUTF8OnStack(e.code), allocateUTF8OnStack(key), shiftBits(e), flags, keyId(e.code));
    } finally {
      stackRestore(top);
    }
    wake();
  });

  canvas.addEventListener("keyup", e => {
    heldModifiers.delete(e.code);
    if (!running) return;
    if (takenKeys.delete(e.code)) e.preventDefault();
    if (_web_key_up(keyId(e.code), shiftBits(e)) !== 0) wake();
  });

  // The mouse: captured by pointer lock at a click (which Pixor does not get);
  // Esc, the browser's own key for it, releases it.
  const buttonDown = [false, false];
  let swallowedButton = -1;
  let carryX = 0, carryY = 0;

  function driverButton(button) { return button === 0 ? 0 : button === 2 ? 1 : -1; }
  function captured() { return document.pointerLockElement === canvas; }

  function setButton(b, down) {
    if (b < 0 || buttonDown[b] === down) return;
    buttonDown[b] = down;
    if (running) _web_button(b, down ? 1 : 0);
    wake();
  }

  canvas.addEventListener("mousedown", e => {
    e.preventDefault();
    canvas.focus();
    noteUse();
    if (!running || pointsAbsolutely()) return;
    if (!captured()) {
      swallowedButton = e.button;
      const request = canvas.requestPointerLock();
      if (request && request.catch) request.catch(() => {});
      return;
    }
    setButton(driverButton(e.button), true);
  });

  document.addEventListener("mouseup", e => {
    if (e.button === swallowedButton) {
      swallowedButton = -1;
      return;
    }
    if (captured()) setButton(driverButton(e.button), false);
  });

  document.addEventListener("mousemove", e => {
    if (!captured() || !running) return;
    // Motion in CSS pixels, divided by the CSS pixels per VGA pixel, the rest kept.
    const scale = canvas.getBoundingClientRect().width / canvas.width;
    carryX += e.movementX / scale;
    carryY += e.movementY / scale;
    const mx = Math.trunc(carryX), my = Math.trunc(carryY);
    carryX -= mx;
    carryY -= my;
    if (mx !== 0 || my !== 0) {
      _web_motion(mx, my);
      wake();
    }
  });

  document.addEventListener("pointerlockchange", () => {
    hint.textContent = captured()
        ? "The mouse is Pixor's: Esc releases it (a second Esc reaches Pixor)."
        : "Click the screen to type into Pixor and to capture the mouse; Esc first releases the mouse.";
    if (captured()) return;
    carryX = carryY = 0;
    setButton(0, false);
    setButton(1, false);
  });

  canvas.addEventListener("contextmenu", e => e.preventDefault());

  // With the extras the program points absolutely (web_host.cpp tells the
  // page through pixorPointing): the mouse is not locked, and a press on the
  // screen points at its pixel and presses there; a finger does as the left
  // button: a tap is a click, a drag paints, and the page neither scrolls nor
  // zooms under it.
  let absolutePointing = false;
  function pointsAbsolutely() { return running && absolutePointing; }

  function setUpAbsolutePointing() {
    const pressed = new Map();  // pointerId -> the driver's button it holds

    function pointAt(e) {
      const box = canvas.getBoundingClientRect();
      const x = Math.floor((e.clientX - box.left) * canvas.width / box.width);
      const y = Math.floor((e.clientY - box.top) * canvas.height / box.height);
      _web_point(Math.min(Math.max(x, 0), canvas.width - 1), Math.min(Math.max(y, 0), canvas.height - 1));
      wake();
    }

    function release(e) {
      if (!pressed.has(e.pointerId)) return;
      pointAt(e);
      setButton(pressed.get(e.pointerId), false);
      pressed.delete(e.pointerId);
    }

    canvas.addEventListener("pointerdown", e => {
      if (!pointsAbsolutely()) return;
      e.preventDefault();
      canvas.focus();
      noteUse();
      const b = e.pointerType === "mouse" ? driverButton(e.button) : 0;
      if (b < 0 || pressed.size > 0) return;  // one button or finger at a time
      canvas.setPointerCapture(e.pointerId);
      pressed.set(e.pointerId, b);
      pointAt(e);
      setButton(b, true);
    });
    canvas.addEventListener("pointermove", e => {
      if (!pointsAbsolutely()) return;
      if (e.pointerType === "mouse" || pressed.has(e.pointerId)) pointAt(e);
    });
    canvas.addEventListener("pointerup", release);
    canvas.addEventListener("pointercancel", release);
    for (const type of ["touchstart", "touchmove"]) {
      canvas.addEventListener(type, e => { if (pointsAbsolutely()) e.preventDefault(); }, {passive: false});
    }
    Module["pixorPointing"] = on => {
      absolutePointing = on !== 0;
      if (absolutePointing) hint.textContent = "Click or touch the screen to point and draw; keys go to Pixor.";
    };
  }

  canvas.addEventListener("blur", () => {
    heldModifiers.clear();
    takenKeys.clear();
    if (running) _web_blur();
    wake();
  });

  // The keys panel: the keys of the menu whose title the command bar shows.
  const MOVE = ["Arrows or the mouse", "move the cursor"];
  const GLYPH_STEP = ["Shift+arrows", "move by one glyph cell"];
  const MENU = ["Enter or the left button", "the menu's list"];
  const BACK = ["Esc or the right button", "back"];
  const BLOCK_TITLES = ["Copy", "Move", "H mirror", "V mirror", "Fill", "Delete", "Invert", "Rotate"];
  // With the extras the mouse and a finger point and draw.
  const PEN = ["Click or drag on a dot", "draw (on a set dot erase; Shift or the right button erases)"];
  const BAR_CLICK = ["Click on a word of the bar", "run that command"];
  const MENUS = [
    {name: "Main menu", is: t => t.startsWith("\x7f"),
     keys: [["F", "File"], ["D", "Dot mode"], ["E", "Edit"], ["O", "Option"], MENU, MOVE],
     extras: [["U or Ctrl+Z", "undo"], ["Y or Ctrl+Y", "redo"], ["G", "go to a character"],
              ["T", "edit the sample text"], ["?", "every key here"], GLYPH_STEP, PEN, BAR_CLICK]},
    {name: "File", is: t => t === "File",
     keys: [["L", "Load"], ["S", "Save"], ["M", "Ms-dos (no shell here)"], ["Q", "Quit"],
            ["I", "Initialize: the built-in font"], MENU, BACK], extras: [["?", "every key here"], BAR_CLICK]},
    {name: "File name", is: t => t === "Load" || t === "Save",
     keys: [["Letters, digits, punctuation", "type the name"], ["Backspace", "delete the last character"],
            ["Enter", "take the name"], ["Esc", "cancel"]], extras: []},
    {name: "Dot mode", is: t => t === "Dot",
     keys: [MOVE, ["Enter, Z or the left button", "set the dot (hold the button to draw)"],
            ["Shift+Enter or X", "clear the dot"], BACK],
     extras: [["U or Ctrl+Z", "undo"], ["Y or Ctrl+Y", "redo"], ["G", "go to a character"], GLYPH_STEP,
              ["?", "every key here"], PEN]},
    {name: "Edit", is: t => t === "Edit",
     keys: [["C", "Copy a block"], ["M", "Move"], ["H", "H mirror"], ["V", "V mirror"], ["F", "Fill"],
            ["D", "Delete"], MENU, MOVE, BACK],
     extras: [["I", "Invert"], ["R", "Rotate"], ["U or Ctrl+Z", "undo"], ["Y or Ctrl+Y", "redo"],
              ["?", "every key here"], BAR_CLICK]},
    {name: "Block", is: t => BLOCK_TITLES.includes(t),
     keys: [MOVE, ["E, Enter or the left button", "end the selection"],
            ["P, Enter or the left button", "place the block"], BACK],
     extras: [["G", "whole glyphs while selecting"],
              ["Press, drag, release", "select a block (or click each corner); a click places it"]]},
    {name: "Option", is: t => t === "Option", keys: [["M", "Mouse speed"], MENU, BACK],
     extras: [["?", "every key here"]]},
    {name: "Mouse speed", is: t => t.startsWith("Mouse speed"),
     keys: [["Up", "faster"], ["Down", "slower"], ["Enter", "keep"], ["Esc", "cancel"]], extras: []},
    {name: "Sample text", is: t => t === "Sample",
     keys: [["Characters", "type"], ["Backspace", "delete"], ["Enter", "keep"], ["Esc", "cancel"]],
     extras: []},
    {name: "Question", is: t => t.endsWith("?"),
     keys: [["Y", "yes"], ["N or Esc", "no"], MENU], extras: []},
  ];
  let menuTitle = "";

  function showKeys() {
    const menu = MENUS.find(m => m.is(menuTitle));
    keysPanel.replaceChildren();
    const heading = document.createElement("h2");
    heading.textContent = "Keys" + (menu !== undefined ? ": " + menu.name : "");
    keysPanel.append(heading);
    if (menu === undefined) return;
    const list = document.createElement("dl");
    for (const [keys, what] of menu.keys.concat(extras ? menu.extras : [])) {
      const term = document.createElement("dt");
      term.textContent = keys;
      const description = document.createElement("dd");
      description.textContent = what;
      list.append(term, description);
    }
    keysPanel.append(list);
  }

  Module["pixorMenu"] = bytes => {
    menuTitle = String.fromCharCode(...bytes);
    showKeys();
  };

  // The Extras switch: EXTRAS in the drive's PIXOR.CFG, its other lines kept,
  // read by Pixor when it starts.
  function configLines() {
    try {
      return new TextDecoder("latin1").decode(FS.readFile(DRIVE + "/" + CONFIG_NAME)).split(/\r?\n/);
    } catch (e) {
      return null;  // no PIXOR.CFG
    }
  }

  function isExtrasLine(line) {
    return line.split(";")[0].trim().split(/[ \t]+/)[0].toUpperCase() === EXTRAS_LINE;
  }

  function extrasInConfig() {
    const lines = configLines();
    return lines !== null && lines.some(isExtrasLine);
  }

  function setExtrasLine(on) {
    const lines = configLines();
    if (extrasInConfig() === on) return;
    let kept = lines === null ? [] : lines.filter(line => !isExtrasLine(line));
    while (kept.length > 0 && kept[kept.length - 1] === "") kept.pop();
    if (on) kept.push(EXTRAS_LINE);
    const path = DRIVE + "/" + CONFIG_NAME;
    if (kept.length === 0) {
      FS.unlink(path);
    } else {
      FS.writeFile(path, Uint8Array.from(kept.join("\n") + "\n", c => c.charCodeAt(0)));
    }
  }

  extrasSwitch.addEventListener("change", async () => {
    const on = extrasSwitch.checked;
    if (changed && !confirm("Restart Pixor " + (on ? "with" : "without") +
                            " the extras? The font's changes are lost.")) {
      extrasSwitch.checked = !on;
      return;
    }
    await driveReady;
    setExtrasLine(on);
    await syncDrive();
    leaving = true;
    const address = new URL(location.href);
    address.searchParams.delete("extras");
    location.replace(address.href);
  });

  // The program's document names the tab, with " *" while the font has changes.
  let changed = false;
  Module["pixorDocument"] = (name, isChanged) => {
    changed = isChanged !== 0;
    document.title = "Pixor - " + (name !== "" ? name : "no name") + (changed ? " *" : "");
  };

  // Closing or reloading the tab ends Pixor: ask first while the font has
  // changes, as the window does.
  window.addEventListener("beforeunload", e => {
    if (!running || !changed || leaving) return;
    e.preventDefault();
    e.returnValue = "";
  });

  // The drive: Pixor's current directory, kept in IndexedDB in IDBFS's form.
  // Each tab syncs it file by file against what it last saw there: what this
  // tab changed or removed goes to the store, what other tabs changed or
  // removed comes from it, so that no tab ever removes another's files. A Web
  // Lock keeps the tabs' syncs apart, and a BroadcastChannel tells the others
  // that the drive changed.
  const mount = {mountpoint: DRIVE};
  let known = new Map();  // path -> time of the file as this tab and the store last agreed
  let syncing = Promise.resolve();
  const channel = typeof BroadcastChannel === "function" ? new BroadcastChannel(DRIVE_CHANNEL) : null;
  let askedDurable = false;

  function driveNames() {
    return FS.readdir(DRIVE)
        .filter(name => name !== "." && name !== ".." && !isTemporary(name) &&
                        FS.isFile(FS.stat(DRIVE + "/" + name).mode))
        .sort();
  }

  function localTimes() {
    return new Map(driveNames().map(name => [DRIVE + "/" + name, FS.stat(DRIVE + "/" + name).mtime.getTime()]));
  }

  const call = (f, ...args) => new Promise((resolve, reject) =>
    f(...args, (err, value) => err ? reject(err) : resolve(value)));

  async function reconcile() {
    const remote = await call(IDBFS.getRemoteSet, mount);
    const remoteTimes = new Map(Object.entries(remote.entries)
        .filter(([path]) => path.startsWith(DRIVE + "/") && !isTemporary(path.slice(DRIVE.length + 1)))
        .map(([path, entry]) => [path, entry.timestamp.getTime()]));
    const local = localTimes();
    const paths = new Set([...known.keys(), ...local.keys(), ...remoteTimes.keys()]);
    const transaction = remote.db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
    const written = new Promise((resolve, reject) => {
      transaction.oncomplete = resolve;
      transaction.onerror = transaction.onabort = () => reject(transaction.error);
    });
    const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
    const next = new Map();
    let stored = false, saved = false;
    for (const path of [...paths].sort()) {
      const was = known.get(path), here = local.get(path), there = remoteTimes.get(path);
      if (here !== was && (here !== undefined || there === was)) {
        // this tab wrote or removed the file since the last sync
        if (here === undefined) {
          await call(IDBFS.removeRemoteEntry, store, path);
        } else {
          await call(IDBFS.storeRemoteEntry, store, path, await call(IDBFS.loadLocalEntry, path));
          next.set(path, here);
          saved = true;
        }
        stored = true;
      } else if (there !== was) {
        // another tab wrote or removed it
        if (there === undefined) {
          if (here !== undefined) FS.unlink(path);
        } else {
          const entry = await call(IDBFS.loadRemoteEntry, store, path);
          await call(IDBFS.storeLocalEntry, path, entry);
          next.set(path, there);
        }
      } else if (here !== undefined) {
        next.set(path, here);
      }
    }
    await written;
    known = next;
    return {stored, saved};
  }

  // The first sync of the new, empty drive: the store's files come here, read
  // in one transaction, which sees other tabs' syncs whole; it writes nothing
  // to the store and so needs no lock, and a change after it comes by the channel.
  async function readDrive(standIns) {
    let cleared = false;
    const clearStandIns = () => {
      if (!cleared && standIns !== null) standIns.forEach(file => FS.unlink(DRIVE + "/" + file[0]));
      cleared = true;
    };
    try {
      // index.html opened the database early; the later syncs share the connection.
      const early = await (window.pixorStore || Promise.reject(new Error("not opened"))).catch(() => null);
      if (early !== null && early.version !== IDBFS.DB_VERSION) early.close();
      const db = early !== null && early.version === IDBFS.DB_VERSION ? early : await call(IDBFS.getDB, DRIVE);
      IDBFS.dbs[DRIVE] = db;
      const store = db.transaction([IDBFS.DB_STORE_NAME], "readonly").objectStore(IDBFS.DB_STORE_NAME);
      const result = request => new Promise((resolve, reject) => {
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      const [paths, entries] = await Promise.all([result(store.getAllKeys()), result(store.getAll())]);
      clearStandIns();
      for (let i = 0; i < paths.length; ++i) {
        const path = paths[i];
        if (!path.startsWith(DRIVE + "/") || isTemporary(path.slice(DRIVE.length + 1))) continue;
        await call(IDBFS.storeLocalEntry, path, entries[i]);
        known.set(path, entries[i].timestamp.getTime());
      }
    } finally {
      clearStandIns();
      showFiles();
    }
  }

  // Brings the drive and the store up to date with each other, after the
  // sync still under way; the list follows.
  function syncDrive() {
    const run = () => reconcile();
    const locked = navigator.locks ? () => navigator.locks.request(DRIVE_CHANNEL, run) : run;
    const result = syncing.then(locked);
    syncing = result.then(({stored, saved}) => {
      keepConfig();
      if (stored && channel !== null) channel.postMessage("changed");
      if (saved) askDurable();
    }, err => {
      say("The drive could not be synced with the browser's storage.");
      throw err;
    }).finally(showFiles).catch(() => {});
    return result.then(() => syncing);
  }

  if (channel !== null) channel.onmessage = () => { driveReady.then(syncDrive).catch(() => {}); };

  // The browser may clear the page's storage when it runs short of room
  // unless it grants durable storage: asked at the first file stored.
  function askDurable() {
    if (askedDurable || !navigator.storage || !navigator.storage.persist) return;
    askedDurable = true;
    navigator.storage.persist().then(granted => {
      storageNote.textContent = granted ? ""
          : "The browser did not grant durable storage: it may clear the drive when it runs short " +
            "of room. Download the fonts you keep.";
    });
  }

  function showFiles() {
    listUrls.forEach(url => URL.revokeObjectURL(url));
    listUrls = [];
    fileList.replaceChildren();
    const names = driveNames();
    if (names.length === 0) {
      const empty = document.createElement("li");
      empty.textContent = "The drive is empty.";
      fileList.append(empty);
    }
    for (const name of names) {
      const bytes = FS.readFile(DRIVE + "/" + name);
      const item = document.createElement("li");
      const label = document.createElement("code");
      label.textContent = name;
      const url = URL.createObjectURL(new Blob([bytes], {type: "application/octet-stream"}));
      listUrls.push(url);
      const download = document.createElement("a");
      download.href = url;
      download.download = name;
      download.textContent = "download";
      const kind = started ? fontKind(bytes) : "";  // a font's format, which the program tells
      item.append(label, " " + bytes.length + " bytes" + (kind !== "" ? ", " + kind : "") + " ", download);
      if (name.toUpperCase() !== CONFIG_NAME) {
        const open = document.createElement("a");
        open.href = "?open=" + encodeURIComponent(name);
        open.textContent = "open";
        item.append(" ", open);
      }
      const remove = document.createElement("button");
      remove.type = "button";
      remove.textContent = "remove";
      remove.addEventListener("click", () => {
        if (!confirm("Remove " + name + " from the drive?")) return;
        FS.unlink(DRIVE + "/" + name);
        syncDrive();
      });
      item.append(" ", remove);
      if (kind !== "") addExportLinks(item, name, bytes);
      fileList.append(item);
    }
  }

  // Exports: each font of the drive offered as pixorfont's export formats
  // write it, made by the export module (web_export.cpp) from the file's
  // contents, which the program unpacks.
  const EXPORTS = [
    {format: "ttf", label: "TrueType", extension: ".ttf", type: "font/ttf"},
    {format: "otb", label: "OTB", extension: ".otb", type: "font/otf"},
    {format: "psf2", label: "PSF", extension: ".psf", type: "application/octet-stream"},
    {format: "bdf", label: "BDF", extension: ".bdf", type: "application/x-font-bdf"},
    {format: "png", label: "PNG", extension: ".png", type: "image/png"},
    {format: "c", label: "C", extension: ".h", type: "text/x-c"},
    {format: "woff2", label: "WOFF2", extension: ".woff2", type: "font/woff2"},
  ];
  const EXPORT_MODULE = {file: "pixor_export.js", factory: "PixorExport", what: "the font exports"};
  const WOFF2_MODULE = {file: "pixor_woff2.js", factory: "PixorWoff2", what: "the WOFF2 encoder"};
  const EXPORT_URL_LIFE_MS = 60 * 1000;

  // The page's other programs, each loaded at its first use; a failed load
  // is tried again at the next.
  const modules = new Map();
  function loadModule(module) {
    if (!modules.has(module)) {
      const loaded = new Promise((resolve, reject) => {
        const script = document.createElement("script");
        script.src = module.file;
        script.onload = () => window[module.factory]().then(resolve, reject);
        script.onerror = () => reject(new Error(module.what + " could not be loaded"));
        document.head.append(script);
      });
      modules.set(module, loaded);
      loaded.catch(() => { modules.delete(module); });
    }
    return modules.get(module);
  }

  // Copies a file's bytes into the program's buffer for them. The calls go
  // straight to the exports: ccall, called while the program waits in
  // ASYNCIFY, takes the call for an asynchronous one and gives a Promise.
  function putInput(bytes) {
    const at = _web_file_input(bytes.length);
    if (at === 0) throw new Error("too large for the page (" + bytes.length + " bytes)");
    HEAPU8.set(bytes, at);
  }

  // "Pixor", "PSF 1", "PSF 2" or "BDF" (", gzip" when compressed), or "" for no such font.
  function fontKind(bytes) {
    if (bytes.length > MAX_UPLOAD_BYTES) return "";
    putInput(bytes);
    return UTF8ToString(_web_file_kind(bytes.length));
  }

  // A file's contents, unpacked by the program when they are gzip-compressed.
  function fileContents(name, bytes) {
    putInput(bytes);
    const size = _web_file_unpack(bytes.length);
    const at = _web_file_contents();
    if (at === 0) throw new Error(name + ": " + UTF8ToString(_web_file_error()));
    return HEAPU8.slice(at, at + size);
  }

  function exportBytes(module, name, contents, format) {
    const at = module._web_export_input(contents.length);
    if (at === 0) throw new Error("too large for the page (" + contents.length + " bytes)");
    module.HEAPU8.set(contents, at);
    const size = module.ccall("web_export", "number", ["number", "string", "string"],
                              [contents.length, format, name]);
    if (size === 0) throw new Error(name + ": " + module.UTF8ToString(module._web_export_error()));
    const out = module._web_export_output();
    return module.HEAPU8.slice(out, out + size);
  }

  // A font as format, the WOFF2 through the encoder's module from the TrueType font.
  async function exportFont(name, bytes, format) {
    const contents = fileContents(name, bytes);
    const module = await loadModule(EXPORT_MODULE);
    if (format !== "woff2") return exportBytes(module, name, contents, format);
    const ttf = exportBytes(module, name, contents, "ttf");
    const encoder = await loadModule(WOFF2_MODULE);
    const at = encoder._web_woff2_input(ttf.length);
    encoder.HEAPU8.set(ttf, at);
    const size = encoder._web_woff2(ttf.length);
    if (size === 0) throw new Error(name + ": could not be compressed as WOFF2");
    const out = encoder._web_woff2_output();
    return encoder.HEAPU8.slice(out, out + size);
  }

  // The name up to its first dot, as pixorfont names a font after its file.
  function stem(name) {
    const dot = name.indexOf(".");
    return dot > 0 ? name.slice(0, dot) : name;
  }

  async function downloadExport(name, bytes, target) {
    let exported;
    try {
      exported = await exportFont(name, bytes, target.format);
    } catch (e) {
      say(e.message);
      return;
    }
    const url = URL.createObjectURL(new Blob([exported], {type: target.type}));
    const link = document.createElement("a");
    link.href = url;
    link.download = stem(name) + target.extension;
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), EXPORT_URL_LIFE_MS);
  }

  // A link per export of a font.
  function addExportLinks(item, name, bytes) {
    item.append(" \u2014 as ");
    EXPORTS.forEach((e, i) => {
      const link = document.createElement("a");
      link.href = "#";
      link.dataset.format = e.format;
      link.textContent = e.label;
      link.addEventListener("click", event => {
        event.preventDefault();
        downloadExport(name, bytes, e);
      });
      item.append(i > 0 ? " " : "", link);
    });
  }

  // The preview: its text set in the font on the canvas, through a TrueType
  // font the program makes when that changes, at most every PREVIEW_MS.
  const PREVIEW_MS = 200;
  let previewDue = false;
  let previewFaces = 0;
  let previewShown = {face: null, bytes: null};

  Module["pixorFontChanged"] = () => {
    if (previewDue) return;
    previewDue = true;
    setTimeout(updatePreview, PREVIEW_MS);
  };

  async function updatePreview() {
    previewDue = false;
    const size = _web_preview_font();
    if (size === 0) return;
    const at = _web_preview_output();
    const bytes = HEAPU8.slice(at, at + size);
    const number = ++previewFaces;
    const face = new FontFace("Pixor preview " + number, bytes.buffer);
    try {
      await face.load();
    } catch (e) {
      return;
    }
    if (number !== previewFaces) return;  // a newer font is on its way
    document.fonts.add(face);
    preview.style.fontFamily = '"' + face.family + '", monospace';
    if (previewShown.face !== null) document.fonts.delete(previewShown.face);
    previewShown = {face, bytes};
  }

  // Puts files from the computer into the drive; a name that is there in
  // another case is replaced, as Pixor's own save would. Returns the names.
  async function addFiles(files) {
    await driveReady;
    const added = [];
    for (const file of files) {
      if (!usableName(file.name)) {
        say(file.name + ": Pixor can only type names of up to 63 ASCII characters.");
        continue;
      }
      if (file.size > MAX_UPLOAD_BYTES) {
        say(file.name + " is too big for a font (" + file.size + " bytes).");
        continue;
      }
      const bytes = new Uint8Array(await file.arrayBuffer());
      const same = driveNames().find(n => n.toUpperCase() === file.name.toUpperCase());
      const name = same !== undefined ? same : file.name;
      FS.writeFile(DRIVE + "/" + name, bytes);
      added.push(name);
    }
    await syncDrive();
    if (added.some(n => n.toUpperCase() === CONFIG_NAME)) {
      say(CONFIG_NAME + " is read when Pixor starts: reload the page to use it.");
    } else if (added.length > 0) {
      say("Added to the drive: " + added.join(", ") + ".");
    }
    return added;
  }

  picker.addEventListener("change", () => {
    addFiles(picker.files).then(() => { picker.value = ""; });
  });

  document.addEventListener("dragover", e => e.preventDefault());
  document.addEventListener("drop", e => {
    e.preventDefault();
    const onScreen = e.target === canvas;
    addFiles(e.dataTransfer.files).then(added => {
      // A font dropped onto the screen opens at once, as if named at the start.
      if (onScreen && added.length === 1 && added[0].toUpperCase() !== CONFIG_NAME) {
        location.search = "?open=" + encodeURIComponent(added[0]);
      }
    });
  });

  // For automation: the drive's files as {name, bytes}, once they are stored.
  window.pixor = {
    menu: () => menuTitle,
    audioState: () => ({tones, state: audio === null ? "none" : audio.state}),
    files: async () => {
      await driveReady;
      await syncDrive();
      return driveNames().map(name => ({name, bytes: FS.readFile(DRIVE + "/" + name)}));
    },
    // A drive file as pixorfont's export --format writes it (ttf, otb, psf2, bdf, png, c, woff2).
    export: async (name, format) => {
      await driveReady;
      await programStarted;
      if (!driveNames().includes(name)) throw new Error("no file " + name + " in the drive");
      return exportFont(name, FS.readFile(DRIVE + "/" + name), format);
    },
    // The TrueType font the preview is set in, and its family, once there is one.
    preview: () => ({family: previewShown.face && previewShown.face.family, bytes: previewShown.bytes}),
  };

  setUpAbsolutePointing();
  driveReady.then(showFiles);
  showKeys();
  canvas.focus();
})();
