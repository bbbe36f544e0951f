// window.vostrel: the helper's own engine, compiled to WebAssembly, driven
// one poll cycle at a time. Every run or session gets an instance of its
// own, so a fresh helper is fresh down to its last table and file. The
// argument checks (vostrel-checks.js), the run and session
// (vostrel-session.js) and the game's side (vostrel-listings.js) are
// files of their own; this one makes the instances they share.
'use strict';

function makeVostrel(engineFactory, wasmBytes) {
  const WORKDIR = '/play';
  const STATEMENT_LIMIT = 100000;
  const CYCLE_LIMIT = 100;
  // What a caller may ask for: enough for any test, little enough that no
  // call keeps the tab busy for long or runs the engine out of memory.
  const BOUNDS = { cycles: [0, 100000], statementLimit: [1, 1000000], keys: 100000 };
  const encoder = new TextEncoder();
  // A mark at the start of a log is the log's own: it is kept.
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

  // Compiled once: each instance after the first costs only its memory.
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

  // The engine takes a name as a C string in its own memory, freed after.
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

  // The file's bytes, or null when there is none.
  function readFile(engine, path) {
    try {
      return engine.FS.readFile(path);
    } catch (error) {
      return null;
    }
  }

  const checks = makeVostrelChecks(BOUNDS, bytesOf);
  const shared = { instance, bytesOf, withString, readFile, decoder, encoder, checks, STATEMENT_LIMIT, CYCLE_LIMIT, BOUNDS };
  const { Session, run } = makeVostrelSessions(shared);
  const listings = makeVostrelListings(shared);

  // The checker has an instance of its own, made again should a script
  // ever bring it down.
  let checking = null;

  // What the checker's export (vostrel_check or vostrel_writes) says of
  // the script, as one text.
  async function askChecker(script, exported) {
    checking = checking || instance();
    const checker = await checking;
    try {
      checker.FS.writeFile('check.vsq', bytesOf(script));
      return withString(checker, 'check.vsq', (path) => checker.UTF8ToString(checker[exported](path)));
    } catch (error) {
      checking = null;
      throw error;
    }
  }

  // vostrel-check's findings for the script: [{line, severity, message}].
  async function check(script) {
    checks.checkText('check', 'script', script, false);
    const text = await askChecker(script, '_vostrel_check');
    return text
      .split('\n')
      .filter((line) => line !== '')
      .map((line) => {
        const [number, severity, ...message] = line.split('\t');
        return { line: Number(number), severity, message: message.join('\t') };
      });
  }

  // vostrel-check --lsp in an instance of its own: receive takes one JSON
  // message and returns the server's messages for it, JSON text each;
  // held is the most bytes of script it holds.
  async function languageServer() {
    const engine = await instance();
    return {
      held: engine._vostrel_lsp_held(),
      receive(message) {
        const replies = withString(engine, String(message), (text) => engine.UTF8ToString(engine._vostrel_lsp(text)));
        return replies.split('\n').filter((line) => line !== '');
      },
    };
  }

  // What the script can write, as vostrel-check prints it after the
  // findings: "this script can write:" and a line for each file and command.
  async function writes(script) {
    checks.checkText('writes', 'script', script, false);
    const text = await askChecker(script, '_vostrel_writes');
    return text.split('\n').filter((line) => line !== '');
  }

  return {
    run, start: Session.start, check, writes, listings, languageServer,
    statementLimit: STATEMENT_LIMIT, cycleLimit: CYCLE_LIMIT, bounds: BOUNDS,
  };
}

if (typeof module === 'object') module.exports = { makeVostrel };
