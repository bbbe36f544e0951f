// window.vostrel: the helper's own engine, compiled to WebAssembly, driven
// one poll cycle at a time. Every run or session gets an instance of its
// own, so a fresh helper is fresh down to its last table and file.
'use strict';

function makeVostrel(engineFactory, wasmBytes) {
  const WORKDIR = '/play';
  const SCRIPT = 'readscript.vsq';
  const STATEMENT_LIMIT = 100000;
  const CYCLE_LIMIT = 100;
  // What a caller may ask for: enough for any test, little enough that no
  // call keeps the tab busy for long or runs the engine out of memory.
  const BOUNDS = { cycles: [0, 100000], statementLimit: [1, 1000000], keys: 100000 };
  const WAYS = ['held', 'toElse', 'toEndif', 'toEnd', 'closed', 'noBlock', 'jumped', 'noLabel'];
  const encoder = new TextEncoder();
  // A mark at the start of a log is the log's own: it is kept.
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

  let compiled = null;
  function wasmModule() {
    compiled = compiled || WebAssembly.compile(wasmBytes);
    return compiled;
  }

  async function instance() {
    const module = await wasmModule();
    const engine = await engineFactory({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((made) => receive(made, module));
        return {};
      },
      print() {},
      printErr() {},
    });
    engine.FS.mkdir(WORKDIR);
    engine.FS.chdir(WORKDIR);
    return engine;
  }

  function bytesOf(value) {
    if (value instanceof Uint8Array) return value;
    return encoder.encode(value);
  }

  // ---- what the calls take ----------------------------------------------
  // A wrong argument is a TypeError that names it and says what it takes,
  // before anything runs.

  function refuse(call, field, takes, value) {
    let shown;
    try {
      shown = typeof value === 'string' ? JSON.stringify(value.length > 40 ? value.slice(0, 40) + '...' : value) : String(value);
    } catch (error) {
      shown = typeof value;
    }
    if (Array.isArray(value)) shown = 'an array of ' + value.length;
    throw new TypeError(`vostrel.${call}: ${field} takes ${takes}, not ${shown}`);
  }

  // The fields the call takes, read from the object's own properties only:
  // a field it inherits (from a prototype) is as if missing, so that what
  // runs is what the caller put in the object itself.
  function checkFields(call, options, known) {
    if (options === null || typeof options !== 'object' || Array.isArray(options))
      throw new TypeError(`vostrel.${call} takes an object: {${known.join(', ')}}`);
    for (const field of Object.keys(options))
      if (!known.includes(field)) throw new TypeError(`vostrel.${call}: no field ${field} (it takes ${known.join(', ')})`);
    const own = {};
    for (const field of known) own[field] = Object.hasOwn(options, field) ? options[field] : undefined;
    return own;
  }

  function checkText(call, field, value, missingAllowed) {
    if (value instanceof Uint8Array || typeof value === 'string') return;
    if (missingAllowed && (value === undefined || value === null)) return;
    refuse(call, field, 'bytes (a Uint8Array) or text (a string)' + (missingAllowed ? ', or null for none' : ''), value);
  }

  function checkWhole(call, field, value, [low, high]) {
    if (value === undefined) return;
    if (!Number.isInteger(value) || value < low || value > high)
      refuse(call, field, `a whole number from ${low.toLocaleString('en')} to ${high.toLocaleString('en')}`, value);
  }

  // A string (its UTF-8 bytes), a Uint8Array, or an array of key codes.
  function keyBytes(call, keys) {
    const takes = `a string or an array of key codes 0 to 255, at most ${BOUNDS.keys.toLocaleString('en')} keys`;
    let bytes = null;
    if (keys === undefined) bytes = new Uint8Array(0);
    else if (typeof keys === 'string' || keys instanceof Uint8Array) bytes = bytesOf(keys);
    else if (Array.isArray(keys) && keys.length <= BOUNDS.keys && keys.every((k) => Number.isInteger(k) && k >= 0 && k <= 255))
      bytes = Uint8Array.from(keys);
    if (bytes === null || bytes.length > BOUNDS.keys) refuse(call, 'keys', takes, keys);
    return bytes;
  }

  function checkKey(key) {
    if (key === undefined || key === null) return;
    if (!Number.isInteger(key) || key < 0 || key > 255) refuse('cycle', 'key', 'a key code 0 to 255, or none', key);
  }

  function withString(engine, text, use) {
    const size = engine.lengthBytesUTF8(text) + 1;
    const pointer = engine._malloc(size);
    engine.stringToUTF8(text, pointer, size);
    try {
      return use(pointer);
    } finally {
      engine._free(pointer);
    }
  }

  function makeDirectories(engine, path) {
    const parts = path.split('/').slice(0, -1);
    let at = '';
    for (const part of parts) {
      if (part === '') continue;
      at += '/' + part;
      try {
        engine.FS.mkdir(at);
      } catch (error) {
        // already there
      }
    }
  }

  // The memory file system holds a name as text: a byte of the script's
  // name that is no UTF-8 is there the character U+10FF00 plus the byte.
  function bytesOfStoredName(stored) {
    const bytes = [];
    for (const character of stored) {
      const code = character.codePointAt(0);
      if (code >= 0x10ff00) bytes.push(code - 0x10ff00);
      else bytes.push(...encoder.encode(character));
    }
    return Uint8Array.from(bytes);
  }

  function readFile(engine, path) {
    try {
      return engine.FS.readFile(path);
    } catch (error) {
      return null;
    }
  }

  function decodeTrace(engine) {
    const size = engine._vostrel_trace_size();
    const at = engine._vostrel_trace_data() >> 2;
    const events = engine.HEAP32.subarray(at, at + size);
    const place = (line, piece) => (line === 0 ? null : { line, piece });
    const passes = [];
    let pass = null;
    for (let k = 0; k + 6 <= events.length; k += 6) {
      const [kind, line, piece, way, toLine, toPiece] = events.subarray(k, k + 6);
      if (kind === 1) {
        pass = { steps: [], stopped: false };
        passes.push(pass);
      } else if (kind === 2) {
        pass.steps.push({ line, piece });
      } else if (kind === 3) {
        const step = pass.steps[pass.steps.length - 1];
        step.way = WAYS[way];
        if ((way >= 1 && way <= 3) || way === 6) step.to = place(toLine, toPiece);
      } else if (kind === 4) {
        pass.stopped = true;
        pass.stoppedBy = way === 1 ? 'loop' : 'length';
      }
    }
    return passes;
  }

  // One helper, started on a script and a log, then driven a cycle at a time.
  class Session {
    static async start(options) {
      const { script, log, statementLimit = STATEMENT_LIMIT } =
        checkFields('start', options, ['script', 'log', 'statementLimit']);
      checkText('start', 'script', script, false);
      checkText('start', 'log', log, true);
      checkWhole('start', 'statementLimit', statementLimit, BOUNDS.statementLimit);
      const engine = await instance();
      const session = new Session(engine);
      session.setScript(script);
      if (log !== undefined && log !== null) session.setLog(log);
      session.started = withString(engine, SCRIPT, (path) => engine._vostrel_start(path, statementLimit)) === 1;
      session.ended = !session.started;
      return session;
    }

    constructor(engine) {
      this.engine = engine;
      this.logPath = engine.UTF8ToString(engine._vostrel_log_path());
      this.cycles = 0;
      this.waitingFor = null;
      this.consoleTaken = 0;
    }

    setScript(script) {
      checkText('setScript', 'script', script, false);
      this.engine.FS.writeFile(SCRIPT, bytesOf(script));
    }

    // Rewritten in place, as a game that empties and rewrites its log does.
    setLog(log) {
      checkText('setLog', 'log', log, false);
      makeDirectories(this.engine, this.logPath);
      this.engine.FS.writeFile(this.logPath, bytesOf(log));
    }

    // One poll cycle with at most one key (a byte, or none). Returns
    // 'running', 'ended' (after q) or 'waiting' (the log lacks a listing
    // line the refresh needs; the helper would wait for the game).
    cycle(key) {
      checkKey(key);
      if (this.ended) return 'ended';
      const status = this.engine._vostrel_cycle(key === undefined || key === null ? -1 : key);
      if (status === 2) {
        this.waitingFor = this.variableName(this.engine._vostrel_waiting_for());
        return 'waiting';
      }
      this.waitingFor = null;
      this.cycles += 1;
      if (status === 1) this.ended = true;
      return this.ended ? 'ended' : 'running';
    }

    // Whether the trace's last event, written after the given size, cut a
    // pass off at the statement limit.
    stoppedAPassSince(size) {
      const now = this.engine._vostrel_trace_size();
      if (now <= size) return false;
      const at = (this.engine._vostrel_trace_data() >> 2) + now - 6;
      return this.engine.HEAP32[at] === 4;
    }

    // What the helper printed since the last call, which the engine then
    // forgets: a page that keeps only the end of the console keeps a long
    // session's memory flat. result().console holds only what was not
    // taken.
    takeConsole() {
      const engine = this.engine;
      const at = engine._vostrel_console_data();
      const bytes = engine.HEAPU8.slice(at, at + engine._vostrel_console_size());
      engine._vostrel_console_clear();
      return bytes;
    }

    // From here on the trace holds only the passes still to come.
    clearTrace() {
      this.engine._vostrel_trace_clear();
    }

    // The last pass in the trace, or null.
    lastPass() {
      const passes = decodeTrace(this.engine);
      return passes.length > 0 ? passes[passes.length - 1] : null;
    }

    variableName(n) {
      return this.engine.UTF8ToString(this.engine._vostrel_name(n));
    }

    // Each slot's file by its name as text (the script's bytes read as
    // UTF-8) and by its name in the memory file system (stored).
    slots() {
      const text = this.engine.UTF8ToString(this.engine._vostrel_slots());
      return text
        .split('\n')
        .filter((line) => line !== '')
        .map((line) => {
          const space = line.indexOf(' ');
          const stored = line.slice(space + 1);
          return { slot: Number(line.slice(0, space)), name: decoder.decode(bytesOfStoredName(stored)), stored };
        });
    }

    // writescript.cfg as the last pass left it, or null before any pass.
    commandFile() {
      return readFile(this.engine, this.engine.UTF8ToString(this.engine._vostrel_command_file()));
    }

    result() {
      const engine = this.engine;
      const at = engine._vostrel_console_data();
      const consoleBytes = engine.HEAPU8.slice(at, at + engine._vostrel_console_size());
      // Keyed by the script's own names: no name may reach a prototype.
      const files = Object.create(null);
      const slots = this.slots();
      for (const { name, stored } of slots) {
        const bytes = readFile(engine, stored);
        if (bytes !== null) files[name] = bytes;
      }
      const variables = [];
      for (let n = 0; n <= 100; n += 1)
        variables.push({ number: n, name: this.variableName(n), value: engine._vostrel_value(n) });
      return {
        console: consoleBytes,
        commandFile: this.commandFile(),
        files,
        slots: slots.map(({ slot, name }) => ({ slot, name })),
        exitStatus: this.ended ? engine._vostrel_exit_status() : null,
        trace: decodeTrace(engine),
        variables,
        cycles: this.cycles,
        ended: this.ended,
        waitingFor: this.waitingFor,
      };
    }
  }

  // A fresh helper on the script and the log, its standard input the keys:
  // one key a cycle, as the helper reads a file. Ends at q, when the refresh
  // would wait for the game, after `cycles` cycles (cyclesRanOut), or after
  // the first pass cut off at the statement limit (passStopped): the next
  // would only loop the same way, and a hundred of them keep the tab busy
  // for many seconds.
  async function run(options) {
    const { script, log, keys, cycles, statementLimit } =
      checkFields('run', options, ['script', 'log', 'keys', 'cycles', 'statementLimit']);
    checkText('run', 'script', script, false);
    checkText('run', 'log', log, true);
    const input = keyBytes('run', keys);
    checkWhole('run', 'cycles', cycles, BOUNDS.cycles);
    checkWhole('run', 'statementLimit', statementLimit, BOUNDS.statementLimit);
    const session = await Session.start({ script, log, statementLimit });
    const limit = cycles === undefined ? Math.max(CYCLE_LIMIT, input.length + 1) : cycles;
    let cyclesRanOut = false;
    let passStopped = false;
    for (let k = 0; !session.ended; k += 1) {
      if (k >= limit) {
        cyclesRanOut = true;
        break;
      }
      const traced = session.engine._vostrel_trace_size();
      if (session.cycle(k < input.length ? input[k] : null) === 'waiting') break;
      if (session.stoppedAPassSince(traced)) {
        passStopped = true;
        break;
      }
    }
    return Object.assign(session.result(), { cyclesRanOut, passStopped });
  }

  // The checker has an instance of its own, made again should a script
  // ever bring it down; the game's side another.
  let checking = null;
  let sideOfGame = null;

  // vostrel-check's findings for the script: [{line, severity, message}].
  async function check(script) {
    checkText('check', 'script', script, false);
    checking = checking || instance();
    const checker = await checking;
    let text;
    try {
      checker.FS.writeFile('check.vsq', bytesOf(script));
      text = withString(checker, 'check.vsq', (path) => checker.UTF8ToString(checker._vostrel_check(path)));
    } catch (error) {
      checking = null;
      throw error;
    }
    return text
      .split('\n')
      .filter((line) => line !== '')
      .map((line) => {
        const [number, severity, ...message] = line.split('\t');
        return { line: Number(number), severity, message: message.join('\t') };
      });
  }

  // The leading number of a value, as a console takes "5abc" as 5 and
  // "abc" as 0, held within 32 bits.
  function consoleValue(text) {
    const found = /^[+-]?\d+/.exec(text);
    if (found === null) return 0;
    const value = Number(found[0]);
    return Math.max(-2147483648, Math.min(2147483647, value));
  }

  // The game's side of a console log, answered by the helper's own scan so
  // that what a page shows of a log is what the helper reads from it.
  // Synchronous once made. A log is text (taken as UTF-8) or bytes, and
  // what comes back is of the same kind; spans are byte offsets.
  async function listings() {
    sideOfGame = sideOfGame || instance();
    const engine = await sideOfGame;
    const LOG = 'listings.log';
    const found = engine._malloc(3 * 4);
    const names = [];
    for (let n = 0; n <= 6; n += 1) names.push(engine.UTF8ToString(engine._vostrel_fresh_name(n)));

    // The line the game writes for the variable: its pattern ends with the
    // value's place, "%d".
    function line(name, value) {
      const pattern = withString(engine, name, (at) => engine.UTF8ToString(engine._vostrel_listing_pattern(at)));
      return pattern.slice(0, -2) + String(value) + '\n';
    }

    // Written only when it changes: a page asks of one log many times.
    let written = null;
    function put(bytes) {
      if (bytes !== written) engine.FS.writeFile(LOG, bytes);
      written = bytes;
    }

    // The first listing line of name in the log: {value, start, end}, or null.
    function find(bytes, name) {
      put(bytes);
      const listed = withString(engine, LOG, (path) =>
        withString(engine, name, (at) => engine._vostrel_find_listing(path, at, found)));
      if (listed !== 1) return null;
      const [value, start, end] = engine.HEAP32.subarray(found >> 2, (found >> 2) + 3);
      return { value, start, end };
    }

    function spliced(bytes, { start, end }, text) {
      const middle = encoder.encode(text);
      const joined = new Uint8Array(start + middle.length + bytes.length - end);
      joined.set(bytes.subarray(0, start), 0);
      joined.set(middle, start);
      joined.set(bytes.subarray(end), start + middle.length);
      return joined;
    }

    function appended(bytes, text) {
      const lineEnded = bytes.length === 0 || bytes[bytes.length - 1] === 0x0a;
      const tail = encoder.encode((lineEnded ? '' : '\n') + text);
      const joined = new Uint8Array(bytes.length + tail.length);
      joined.set(bytes, 0);
      joined.set(tail, bytes.length);
      return joined;
    }

    // Answers in the kind of log it was asked about.
    const asAsked = (log, bytes) => (typeof log === 'string' ? decoder.decode(bytes) : bytes);
    let lastText = null;
    let lastBytes = null;
    function logBytes(call, log) {
      checkText(call, 'log', log, false);
      if (typeof log !== 'string') return log;
      // The same text again gives the same bytes, which need not be written again.
      if (log !== lastText) {
        lastText = log;
        lastBytes = bytesOf(log);
      }
      return lastBytes;
    }

    function valueIn(log, name) {
      const listing = find(logBytes('valueIn', log), name);
      return listing === null ? null : listing.value;
    }

    function withValue(log, name, value) {
      const bytes = logBytes('withValue', log);
      const listing = find(bytes, name);
      const changed = listing !== null ? spliced(bytes, listing, line(name, value)) : appended(bytes, line(name, value));
      return asAsked(log, changed);
    }

    function without(log, name) {
      const bytes = logBytes('without', log);
      const listing = find(bytes, name);
      return listing === null ? log : asAsked(log, spliced(bytes, listing, ''));
    }

    // The game executes the command file: a line "NAME VALUE" for a console
    // variable the log lists sets it, and the game lists it with that value;
    // other lines are commands the page cannot play. Returns the log after
    // it and what each line did: {command, name, value} for a variable set,
    // {command} for the rest.
    function answer(log, commandFile) {
      checkText('answer', 'commandFile', commandFile, false);
      const text = decoder.decode(bytesOf(commandFile));
      const lines = [];
      const last = new Map();
      for (const raw of text.split('\n')) {
        const command = raw.replace(/\r$/, '');
        const [, name, rest] = /^[ \t]*([^ \t]*)[ \t]*(.*)$/.exec(command);
        if (name === '') continue;
        if (rest !== '' && valueIn(log, name) !== null) {
          const value = consoleValue(rest);
          last.set(name, value);
          lines.push({ command, name, value });
        } else {
          lines.push({ command });
        }
      }
      // Only a variable's last value shows in the listing.
      let after = log;
      for (const [name, value] of last) after = withValue(after, name, value);
      return { log: after, lines };
    }

    return {
      names,
      line,
      // The value the helper reads for name, or null when no line lists it.
      valueIn,
      // The log with the line the helper reads for name listing the value
      // instead, or with a line for it added at the end.
      withValue,
      // The log without the line the helper reads for name.
      without,
      answer,
    };
  }

  return {
    run, start: Session.start, check, listings,
    statementLimit: STATEMENT_LIMIT, cycleLimit: CYCLE_LIMIT, bounds: BOUNDS,
  };
}

if (typeof module === 'object') module.exports = { makeVostrel };
