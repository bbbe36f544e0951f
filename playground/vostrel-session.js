// A helper's run and session, for window.vostrel: one instance of the
// engine each, started on a script and a log and driven a poll cycle at a
// time, so that a fresh helper is fresh down to its last table and file.
'use strict';

function makeVostrelSessions({ instance, bytesOf, withString, decoder, checks, STATEMENT_LIMIT, CYCLE_LIMIT, BOUNDS }) {
  const { checkFields, checkText, checkWhole, keyBytes, checkKey } = checks;
  const SCRIPT = 'readscript.vsq';
  const WAYS = ['held', 'toElse', 'toEndif', 'toEnd', 'closed', 'noBlock', 'jumped', 'noLabel'];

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

  // Bytes the engine holds, copied out; null for a size of -1.
  function heapBytes(engine, at, size) {
    return size < 0 ? null : engine.HEAPU8.slice(at, at + size);
  }

  // The passes in the engine's trace (events of six numbers, playground/engine.cpp).
  function decodeTrace(engine) {
    const size = engine._vostrel_trace_size();
    const at = engine._vostrel_trace_data() >> 2;
    const events = engine.HEAP32.subarray(at, at + size);
    const textAt = engine._vostrel_trace_text_data();
    const text = engine.HEAPU8.subarray(textAt, textAt + engine._vostrel_trace_text_size());
    // Mostly ASCII: then decoded once and cut, not decoded a step at a time.
    const whole = decoder.decode(text);
    const textOf = whole.length === text.length
      ? (from, length) => whole.slice(from, from + length)
      : (from, length) => decoder.decode(text.subarray(from, from + length));
    const place = (line, piece) => (line === 0 ? null : { line, piece });
    const passes = [];
    let pass = null;
    // The variables as the events have told them so far, and as they were
    // when the last pass began: only that pass gets `before`, so that a run
    // of many passes costs no table a pass.
    const values = new Int32Array(101);
    const names = new Array(101).fill('');
    let before = null;
    const keepBefore = () => {
      if (pass !== null && pass.steps.length === 0) before = [values.slice(), names.slice()];
    };
    const changeOf = (number) => {
      const step = pass.steps[pass.steps.length - 1];
      if (step === undefined) return null;
      step.changed = step.changed || [];
      let change = step.changed.find((c) => c.number === number);
      if (change === undefined) step.changed.push((change = { number }));
      return change;
    };
    for (let k = 0; k + 6 <= events.length; k += 6) {
      const [kind, line, piece, way, toLine, toPiece] = events.subarray(k, k + 6);
      if (kind === 1) {
        pass = { steps: [], stopped: false };
        passes.push(pass);
      } else if (kind === 2) {
        keepBefore();
        pass.steps.push({ line, piece });
      } else if (kind === 3) {
        const step = pass.steps[pass.steps.length - 1];
        step.way = WAYS[way];
        if ((way >= 1 && way <= 3) || way === 6) step.to = place(toLine, toPiece);
      } else if (kind === 4) {
        pass.stopped = true;
        pass.stoppedBy = way === 1 ? 'loop' : 'length';
      } else if (kind === 5) {
        const step = pass.steps[pass.steps.length - 1];
        step.printed = textOf(line, piece);
        if (way > piece) step.printedLeftOut = way - piece;
      } else if (kind === 6) {
        values[line] = piece;
        const change = changeOf(line);
        if (change !== null) change.value = piece;
      } else if (kind === 7) {
        names[line] = textOf(piece, way);
        const change = changeOf(line);
        if (change !== null) change.name = names[line];
      }
    }
    keepBefore();
    if (before !== null) {
      const [value, name] = before;
      pass.before = Array.from(value, (v, n) => ({ number: n, name: name[n], value: v }));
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

    // Each slot by its entry in the table and its name as text (the
    // script's bytes read as UTF-8).
    slots() {
      const engine = this.engine;
      const slots = [];
      for (let k = 0; k < engine._vostrel_slot_count(); k += 1) {
        const name = heapBytes(engine, engine._vostrel_slot_name(k), engine._vostrel_slot_name_size(k));
        slots.push({ slot: engine._vostrel_slot_number(k), name: decoder.decode(name), entry: k });
      }
      return slots;
    }

    // A file the helper wrote, from the engine's disk in memory: -1 is
    // writescript.cfg, the others a slot's entry. null when there is none.
    written(k) {
      return heapBytes(this.engine, this.engine._vostrel_file_data(k), this.engine._vostrel_file_size(k));
    }

    // writescript.cfg as the last pass left it, or null before any pass.
    commandFile() {
      return this.written(-1);
    }

    result() {
      const engine = this.engine;
      const at = engine._vostrel_console_data();
      const consoleBytes = engine.HEAPU8.slice(at, at + engine._vostrel_console_size());
      // Keyed by the script's own names: no name may reach a prototype.
      const files = Object.create(null);
      const slots = this.slots();
      for (const { name, entry } of slots) {
        const bytes = this.written(entry);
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

  return { Session, run };
}
