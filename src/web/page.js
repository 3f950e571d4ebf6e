// The page's side of the web host, run before the program starts (emcc
// --pre-js): the drive in IndexedDB, the canvas, keys and the pointer-locked
// mouse handed to web_host.cpp's exports, the tone, the drive's file list, and
// window.pixor for automation.

(() => {
  const DRIVE = "/drive";
  const MAX_NAME_LENGTH = 63;                 // the longest name the File menu's prompt holds
  const MAX_UPLOAD_BYTES = 1024 * 1024;       // a font is 752 bytes; anything this big is no font
  const CONFIG_NAME = "PIXOR.CFG";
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

  let running = false;
  let frame = null;                 // the ImageData the frames are copied into
  let wakeProgram = null;           // ends the program's current wait early
  let readyDrive;                   // resolves once the drive is read from IndexedDB
  const driveReady = new Promise(resolve => { readyDrive = resolve; });
  let syncing = Promise.resolve();  // the last write of the drive to IndexedDB
  let listUrls = [];

  function say(text) { notice.textContent = text; }

  // A file name Pixor can type and DOS could hold: printable ASCII, no directory.
  function usableName(name) {
    return name.length > 0 && name.length <= MAX_NAME_LENGTH && /^[\x20-\x7e]+$/.test(name) &&
           !/[\/\\]/.test(name) && name !== "." && name !== "..";
  }

  // The program's start-up line goes to its stdout; show it on the page.
  Module["print"] = text => {
    output.hidden = false;
    output.textContent += text + "\n";
  };

  const opened = new URLSearchParams(location.search).get("open");
  Module["arguments"] = opened !== null && usableName(opened) ? [opened] : [];

  Module["preRun"] = [() => {
    FS.mkdir(DRIVE);
    FS.mount(IDBFS, {}, DRIVE);
    FS.chdir(DRIVE);
    // Every write to IndexedDB, the program's own at each saved file included
    // (its fsync), brings the list up to date.
    const idbSync = IDBFS.syncfs;
    IDBFS.syncfs = (mount, populate, done) => idbSync(mount, populate, err => {
      done(err);
      showFiles();
    });
    addRunDependency("drive");
    FS.syncfs(true, err => {
      if (err) say("The browser's storage could not be read: the drive starts empty.");
      readyDrive();
      removeRunDependency("drive");
    });
  }];

  Module["onRuntimeInitialized"] = () => { running = true; };

  // Waits of the program (web_host.cpp's page_wait): a timer, cut short by input.
  Module["pixorWait"] = ms => new Promise(resolve => {
    const timer = setTimeout(done, ms);
    wakeProgram = done;
    function done() {
      clearTimeout(timer);
      wakeProgram = null;
      resolve();
    }
  });

  function wake() { if (wakeProgram !== null) wakeProgram(); }

  // Rows first to first + count - 1 of a w x h frame of RGBA bytes.
  Module["pixorShowRows"] = (rgba, w, h, first, count) => {
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      fit();
    }
    if (frame === null || frame.width !== w || frame.height !== h) frame = new ImageData(w, h);
    frame.data.set(rgba.subarray(first * w * 4, (first + count) * w * 4), first * w * 4);
    frameContext.putImageData(frame, 0, 0, 0, first, w, count);
  };

  Module["pixorEnded"] = status => {
    running = false;
    if (document.pointerLockElement === canvas) document.exitPointerLock();
    say(status === 0 ? "Pixor has ended. Reload the page to start it again."
                     : "Pixor stopped at start-up with status " + status + " (its message is below); " +
                       "remove the drive's PIXOR.CFG (or add a mended one) and reload the page.");
  };

  // The largest whole number of device pixels per VGA pixel that fits the window.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = Math.min((document.documentElement.clientWidth - 16) * ratio / canvas.width,
                          (window.innerHeight - 24) * ratio / canvas.height);
    const steps = Math.max(1, Math.floor(room));
    canvas.style.width = canvas.width * steps / ratio + "px";
    canvas.style.height = canvas.height * steps / ratio + "px";
  }
  window.addEventListener("resize", fit);
  fit();

  // The warning tone: a square wave, the audio started at the first click or key.
  let audio = null;
  let oscillator = null;
  function startAudio() {
    if (audio === null && typeof AudioContext === "function") audio = new AudioContext();
    if (audio !== null && audio.state === "suspended") audio.resume();
  }
  Module["pixorTone"] = hz => {
    if (audio === null) return;
    if (hz === 0) {
      if (oscillator !== null) oscillator.stop();
      oscillator = null;
      return;
    }
    if (oscillator === null) {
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

  canvas.addEventListener("keydown", e => {
    startAudio();
    if (/^(Shift|Control|Alt)(Left|Right)$/.test(e.code)) heldModifiers.add(e.code);
    if (!running) return;
    if (e.repeat) {  // the web host repeats held keys at the BIOS rate
      if (takenKeys.has(e.code)) e.preventDefault();
      return;
    }
    const key = [...e.key].length === 1 ? e.key : "";
    const flags = e.altKey && heldModifiers.has("AltLeft") ? WEB_KEY_LEFT_ALT : 0;
    const word = ccall("web_key_down", "number", ["string", "string", "number", "number", "number"],
                       [e.code, key, shiftBits(e), flags, keyId(e.code)]);
    if (word !== 0) {
      e.preventDefault();
      takenKeys.add(e.code);
    }
    wake();
  });

  canvas.addEventListener("keyup", e => {
    heldModifiers.delete(e.code);
    if (!running) return;
    if (takenKeys.delete(e.code)) e.preventDefault();
    _web_key_up(keyId(e.code), shiftBits(e));
    wake();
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
    startAudio();
    if (!running) return;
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

  canvas.addEventListener("blur", () => {
    heldModifiers.clear();
    takenKeys.clear();
    if (running) _web_blur();
    wake();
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
    if (!running || !changed) return;
    e.preventDefault();
    e.returnValue = "";
  });

  // The drive: Pixor's current directory, kept in IndexedDB.
  function driveNames() {
    return FS.readdir(DRIVE)
        .filter(name => !name.startsWith(".") && FS.isFile(FS.stat(DRIVE + "/" + name).mode))
        .sort();
  }

  // Writes the drive to IndexedDB after the last write still under way.
  function persist() {
    syncing = syncing.then(() => new Promise(resolve => FS.syncfs(false, err => {
      if (err) say("The drive could not be written to the browser's storage.");
      resolve();
    })));
    return syncing;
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
      item.append(label, " " + bytes.length + " bytes ", download);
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
        persist();
      });
      item.append(" ", remove);
      fileList.append(item);
    }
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
    await persist();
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
    files: async () => {
      await driveReady;
      await persist();
      return driveNames().map(name => ({name, bytes: FS.readFile(DRIVE + "/" + name)}));
    },
  };

  driveReady.then(showFiles);
  canvas.focus();
})();
