// Starts the browser game: the saves folder from IndexedDB first, then the
// game with the page's arguments. The page's address can carry the game's
// options (?scene=2&quality=medium); a test may set window.tidyrowArgs (extra
// arguments) and window.tidyrowFiles (path to text, written before the start).
'use strict';

(function () {
  const kDataDir = '/data';
  const status = document.getElementById('status');
  const canvas = document.getElementById('canvas');

  function say(text) {
    status.textContent = text;
  }

  function pageArguments() {
    const args = [];
    for (const [key, value] of new URLSearchParams(location.search)) {
      if (key === 'quality') continue;
      args.push('--' + key);
      if (value !== '') args.push(...value.split(' '));
    }
    return args.concat(window.tidyrowArgs || []);
  }

  // Saves: every write into the data folder is copied to IndexedDB as soon as
  // the write's burst is over, so a closed tab keeps every committed change.
  const saves = {
    dirty: false,
    running: null,
    timer: 0,
    mark() {
      this.dirty = true;
      if (!this.timer && !this.running) this.timer = setTimeout(() => this.flush(), 20);
    },
    flush() {
      this.timer = 0;
      if (this.running || !this.dirty) return this.running || Promise.resolve();
      this.dirty = false;
      this.running = new Promise((resolve) => {
        FS.syncfs(false, (error) => {
          if (error) console.error('tidyrow: the saves could not be stored', error);
          this.running = null;
          if (this.dirty) this.mark();
          resolve();
        });
      });
      return this.running;
    },
    // Resolves once everything written so far is in IndexedDB.
    async settled() {
      while (this.dirty || this.running || this.timer) {
        if (this.timer) {
          clearTimeout(this.timer);
          this.timer = 0;
        }
        await this.flush();
      }
    },
  };

  function inData(path) {
    return typeof path === 'string' && (path === kDataDir || path.startsWith(kDataDir + '/'));
  }

  function watchDataFolder() {
    const write = FS.write;
    FS.write = function (stream) {
      if (inData(stream.path)) saves.mark();
      return write.apply(this, arguments);
    };
    for (const name of ['unlink', 'rename', 'truncate', 'rmdir', 'mkdir']) {
      const original = FS[name];
      FS[name] = function (path) {
        if (inData(path) || inData(arguments[1])) saves.mark();
        return original.apply(this, arguments);
      };
    }
    const ftruncate = FS.ftruncate;
    FS.ftruncate = function (fd) {
      const stream = FS.getStream(fd);
      if (stream && inData(stream.path)) saves.mark();
      return ftruncate.apply(this, arguments);
    };
    // A page being closed or hidden may not come back: store now, once the
    // game has saved what it holds (its own handler runs after this one).
    const storeSoon = () => setTimeout(() => saves.flush(), 0);
    addEventListener('pagehide', storeSoon);
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') storeSoon();
    });
  }

  // Browsers start sound only after the player touches the page.
  function startSoundOnFirstTouch() {
    const resume = () => {
      const sdl = Module.SDL2;
      const context = sdl && sdl.audioContext;
      if (context && context.state === 'suspended') context.resume();
      if (!context || context.state !== 'suspended') {
        for (const type of ['pointerdown', 'touchend', 'keydown'])
          removeEventListener(type, resume, true);
      }
    };
    for (const type of ['pointerdown', 'touchend', 'keydown']) addEventListener(type, resume, true);
  }

  window.Module = {
    canvas,
    arguments: [],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus: (text) => {
      if (text) say(text.replace(/\(\d+\/\d+\)/, '').trim() || 'Loading Tidyrow…');
    },
    preRun: [
      () => {
        // The environment is read once, at the start: set it before.
        const quality = new URLSearchParams(location.search).get('quality');
        if (quality) ENV.TIDYROW_QUALITY = quality;
        FS.mkdir(kDataDir);
        FS.mount(IDBFS, {}, kDataDir);
        Module.addRunDependency('saves');
        FS.syncfs(true, (error) => {
          if (error) console.error('tidyrow: the saves could not be read', error);
          Module.removeRunDependency('saves');
        });
      },
    ],
    onRuntimeInitialized() {
      watchDataFolder();
      startSoundOnFirstTouch();
      for (const [path, text] of Object.entries(window.tidyrowFiles || {})) FS.writeFile(path, text);
      say('');
      const args = pageArguments();
      // The window is the page (a headless run has none).
      const size = [String(Math.max(160, innerWidth)), String(Math.max(160, innerHeight))];
      const windowArgs = args.includes('--headless') ? [] : ['--window', ...size];
      Module.started = true;
      const startedAt = performance.now();
      Module.callMain(['--data-dir', kDataDir, '--content-dir', '/content', ...windowArgs, ...args]);
      // A headless run ends inside callMain: how long it took (a windowed one returns at once).
      Module.mainMs = performance.now() - startedAt;
    },
    onRunEnded(code) {
      Module.exitCode = code;
      saves.flush();
      if (code !== 0) say('The game stopped (code ' + code + '). Reload the page to play again.');
    },
    savesSettled: () => saves.settled(),
  };
  window.onerror = (message) => say('The game stopped: ' + message);
})();
