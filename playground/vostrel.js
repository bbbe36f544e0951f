// window.vostrel: the helper's own engine, compiled to WebAssembly, driven
// one poll cycle at a time. Every run or session gets an instance of its
// own, so a fresh helper is fresh down to its last table and file.
'use strict';

function makeVostrel(engineFactory, wasmBytes) {
  const WORKDIR = '/play';
  const SCRIPT = 'readscript.vsq';
  const STATEMENT_LIMIT = 100000;
  const CYCLE_LIMIT = 100;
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
    return encoder.encode(String(value));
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
      }
    }
    return passes;
  }

  // One helper, started on a script and a log, then driven a cycle at a time.
  class Session {
    static async start({ script, log, statementLimit = STATEMENT_LIMIT }) {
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
    }

    setScript(script) {
      this.engine.FS.writeFile(SCRIPT, bytesOf(script));
    }

    // Rewritten in place, as a game that empties and rewrites its log does.
    setLog(log) {
      makeDirectories(this.engine, this.logPath);
      this.engine.FS.writeFile(this.logPath, bytesOf(log));
    }

    // One poll cycle with at most one key (a byte, or none). Returns
    // 'running', 'ended' (after q) or 'waiting' (the log lacks a listing
    // line the refresh needs; the helper would wait for the game).
    cycle(key) {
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

    slots() {
      const text = this.engine.UTF8ToString(this.engine._vostrel_slots());
      return text
        .split('\n')
        .filter((line) => line !== '')
        .map((line) => {
          const space = line.indexOf(' ');
          return { slot: Number(line.slice(0, space)), name: line.slice(space + 1) };
        });
    }

    result() {
      const engine = this.engine;
      const at = engine._vostrel_console_data();
      const consoleBytes = engine.HEAPU8.slice(at, at + engine._vostrel_console_size());
      const files = {};
      const slots = this.slots();
      for (const { name } of slots) {
        const bytes = readFile(engine, name);
        if (bytes !== null) files[name] = bytes;
      }
      const variables = [];
      for (let n = 0; n <= 100; n += 1)
        variables.push({ number: n, name: this.variableName(n), value: engine._vostrel_value(n) });
      return {
        console: consoleBytes,
        commandFile: readFile(engine, engine.UTF8ToString(engine._vostrel_command_file())),
        files,
        slots,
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
  async function run({ script, log, keys = '', cycles, statementLimit } = {}) {
    const session = await Session.start({ script, log, statementLimit });
    const input = bytesOf(keys);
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

  // One instance for the checker and the game's side, made once.
  let scratch = null;
  function scratchEngine() {
    scratch = scratch || instance();
    return scratch;
  }

  // vostrel-check's findings for the script: [{line, severity, message}].
  async function check(script) {
    const checker = await scratchEngine();
    checker.FS.writeFile('check.vsq', bytesOf(script));
    const text = withString(checker, 'check.vsq', (path) => checker.UTF8ToString(checker._vostrel_check(path)));
    return text
      .split('\n')
      .filter((line) => line !== '')
      .map((line) => {
        const [number, severity, ...message] = line.split('\t');
        return { line: Number(number), severity, message: message.join('\t') };
      });
  }

  // The game's side of a console log, answered by the helper's own scan so
  // that what a page shows of a log is what the helper reads from it.
  // Synchronous once made; logs are strings, spans their UTF-8 bytes.
  async function listings() {
    const engine = await scratchEngine();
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
    function put(log) {
      if (log !== written) engine.FS.writeFile(LOG, encoder.encode(log));
      written = log;
    }

    // The first listing line of name in the log: {value, start, end}, or null.
    function find(log, name) {
      put(log);
      const listed = withString(engine, LOG, (path) =>
        withString(engine, name, (at) => engine._vostrel_find_listing(path, at, found)));
      if (listed !== 1) return null;
      const [value, start, end] = engine.HEAP32.subarray(found >> 2, (found >> 2) + 3);
      return { value, start, end };
    }

    function spliced(log, { start, end }, text) {
      const bytes = encoder.encode(log);
      const middle = encoder.encode(text);
      const joined = new Uint8Array(start + middle.length + bytes.length - end);
      joined.set(bytes.subarray(0, start), 0);
      joined.set(middle, start);
      joined.set(bytes.subarray(end), start + middle.length);
      return decoder.decode(joined);
    }

    return {
      names,
      line,
      // The value the helper reads for name, or null when no line lists it.
      valueIn(log, name) {
        const listing = find(log, name);
        return listing === null ? null : listing.value;
      },
      // The log with the line the helper reads for name listing the value
      // instead, or with a line for it added at the end.
      withValue(log, name, value) {
        const listing = find(log, name);
        if (listing !== null) return spliced(log, listing, line(name, value));
        return (log === '' || log.endsWith('\n') ? log : log + '\n') + line(name, value);
      },
      // The log without the line the helper reads for name.
      without(log, name) {
        const listing = find(log, name);
        return listing === null ? log : spliced(log, listing, '');
      },
    };
  }

  return { run, start: Session.start, check, listings, statementLimit: STATEMENT_LIMIT, cycleLimit: CYCLE_LIMIT };
}

if (typeof module === 'object') module.exports = { makeVostrel };
