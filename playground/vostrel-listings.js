// The game's side of a console log, for window.vostrel.listings(): what
// the helper reads from a log, found by the helper's own scan, and the log
// as the game rewrites it, so that what a page shows of a log is what the
// helper reads from it.
'use strict';

function makeVostrelListings({ instance, bytesOf, withString, decoder, encoder, checks }) {
  const { checkText } = checks;
  // The game's side has an instance of its own, made once.
  let sideOfGame = null;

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
    for (let n = 0; n < engine._vostrel_fixed_count(); n += 1) names.push(engine.UTF8ToString(engine._vostrel_fresh_name(n)));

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

  return listings;
}
