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
  // would wait for the game, or after `cycles` cycles (cyclesRanOut).
  async function run({ script, log, keys = '', cycles, statementLimit } = {}) {
    const session = await Session.start({ script, log, statementLimit });
    const input = bytesOf(keys);
    const limit = cycles === undefined ? Math.max(CYCLE_LIMIT, input.length + 1) : cycles;
    let cyclesRanOut = false;
    for (let k = 0; !session.ended; k += 1) {
      if (k >= limit) {
        cyclesRanOut = true;
        break;
      }
      if (session.cycle(k < input.length ? input[k] : null) === 'waiting') break;
    }
    return Object.assign(session.result(), { cyclesRanOut });
  }

  let checker = null;
  // vostrel-check's findings for the script: [{line, severity, message}].
  async function check(script) {
    checker = checker || (await instance());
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

  return { run, start: Session.start, check, statementLimit: STATEMENT_LIMIT, cycleLimit: CYCLE_LIMIT };
}

if (typeof module === 'object') module.exports = { makeVostrel };
