// Random scripts and console logs of the kinds the guide describes, with
// mistakes mixed in, for the differential between the page and the native
// helper. Seeded, so a failing case can be made again. No script loops for
// ever (every goto jumps forward) and every log lists #0 to #6, since the
// native helper would wait for ever on either.
'use strict';
const { FIXED, listing } = require('./helpers');

function random(series) {
  let state = series >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (low, high) => low + Math.floor(next() * (high - low + 1));
  const pick = (list) => list[int(0, list.length - 1)];
  const chance = (p) => next() < p;
  return { int, pick, chance };
}

const EXTRAS = ['sensitivity', 'volume', 'fov', 'crosshair', 'm_pitch'];
const FILES = ['out.txt', 'log.txt', 'b.txt', 'missing/dir.txt', 'missing/', 'out.txt/../b.txt'];

function scriptFor(r) {
  const lines = [];
  const labels = [];
  let nextLabel = 0;
  let depth = 0;
  const variable = () => (r.chance(0.15) ? '@' : '#') + r.pick([r.int(0, 12), r.int(0, 101), 7, 8]);
  const term = () => (r.chance(0.6) ? variable() : String(r.pick([0, 1, 2, 3, 10, -4, 2147483647, 99999999999])));
  const expression = () => {
    let text = term();
    for (let k = r.int(0, 3); k > 0; k -= 1) text += r.pick(['+', '-', '*', '/', '%']) + term();
    if (r.chance(0.08)) text += ' + ' + term();
    return text;
  };
  const text = () => {
    const words = [];
    for (let k = r.int(0, 5); k > 0; k -= 1)
      words.push(r.pick(['x', 'is', 'now', variable(), '[' + variable() + ']', '[#1 and #2]', 'café', '%s', '%d', '[', ']']));
    return words.join(' ');
  };
  const kinds = [
    () => `set ${variable()} ${expression()}`,
    () => `cache ${variable()} ${expression()}`,
    () => `read #${r.pick([7, 8, 9, 50, 100, 5, 101])} ${r.pick([...EXTRAS, 'nothere', 'joyadvaxisx'])}`,
    () => `write ${text()}`,
    () => `write ${r.int(0, 2)} ${text()}`,
    () => `send ${text()}`,
    () => `${r.int(1, 4)} ${text()}`,
    () => `open #${r.pick([1, 2, 3, 0, 10])} ${r.pick(['w:', 'a:', 'x:', 'w'])}${r.pick(FILES)}`,
    () => `open #${r.int(1, 3)} ${r.pick(['w:', 'a:'])}${r.pick(FILES)}`,
    () => {
      depth += 1;
      return `if ${variable()} ${r.pick(['=', '>', '<', '!'])} ${term()}`;
    },
    () => (depth > 0 ? 'else' : r.pick(['else', '; no else'])),
    () => {
      if (depth > 0) depth -= 1;
      return 'endif';
    },
    () => {
      const name = 'L' + nextLabel++;
      labels.push(name);
      return `goto ${name}`;
    },
    () => (labels.length > 0 ? ':' + labels.shift() : '; nothing to land on'),
    () => '; ' + text(),
    () => '',
    // No bare goto: it jumps to the last name a line left, which may lie behind it.
    () => r.pick(['Set #1 2', 'sett #1 2', 'WRITE x', 'Goto L0', 'if', 'set', 'read', 'open', '#1 = 2', 'x' + 'y'.repeat(120)]),
  ];
  const count = r.int(1, 30);
  for (let k = 0; k < count; k += 1) {
    let line = r.pick(kinds)();
    if (r.chance(0.1)) line = r.pick([' ', '\t', '   ']) + line;
    lines.push(line);
  }
  // Every goto gets its label after it.
  for (const name of labels) lines.push(':' + name);
  if (r.chance(0.7)) while (depth-- > 0) lines.push('endif');
  const end = r.pick(['\n', '\n', '\n', '\n', '\n', '\n', '\r\n', '\r\n', '\r']);
  return withOddBytes(r, Buffer.from(lines.join(end) + (r.chance(0.85) ? end : '')));
}

// Bytes a text box would change or could not hold: a lone CR, a NUL, and
// bytes that are no UTF-8 (a cp1252 é, a cut sequence, 0xFF), each put
// anywhere: inside a word, a file name or a line end.
const ODD = [[0x0d], [0x00], [0xe9], [0xc3], [0xff, 0xfe], [0x0c], [0xe2, 0x90, 0x8d]];
// And for the checker's findings, more that stand for bytes in the page: a
// stray continuation byte, a cp1252 ü (0xFC, a lead of six), a byte-order
// mark, DEL, a character of U+10FF00 and on, and a sequence of four cut.
const ODDER = [...ODD, [0x80], [0xfc], [0xef, 0xbb, 0xbf], [0x7f], [0xf4, 0x8f, 0xbd, 0x81], [0xf0, 0x9f, 0x98]];

function withOddBytes(r, bytes, chance = 0.25, odd = ODD) {
  if (!r.chance(chance)) return bytes;
  const out = [...bytes];
  const places = [];
  for (let k = r.int(1, 4); k > 0; k -= 1) places.push(r.int(0, bytes.length));
  // From the last place back, so that each place stays where it was.
  for (const at of places.sort((a, b) => b - a)) out.splice(at, 0, ...r.pick(odd));
  return Buffer.from(out);
}

function logFor(r) {
  const lines = [];
  const value = () => r.pick([0, 1, 2, 3, -1, 7, 120, 2147483647, r.int(-50, 50)]);
  FIXED.forEach((name, n) => lines.push(listing(name, n === 0 ? r.pick([0, 1, 2]) : value())));
  for (const name of EXTRAS) if (r.chance(0.5)) lines.push(listing(name, value()));
  const mistakes = [
    () => 'joyadvaxisx : 5\n',
    () => listing('joyadvaxisy', value()).replace(':', ';'),
    () => 'unknown command "bind"\n',
    () => listing(r.pick(FIXED), value()).replace('\n', '\r\n'),
    () => '] joyadvaxisz\n',
    () => 'x'.repeat(150) + '\n',
    () => listing(r.pick(EXTRAS), value()),
  ];
  for (let k = r.int(0, 4); k > 0; k -= 1) lines.splice(r.int(0, lines.length), 0, r.pick(mistakes)());
  // Odd bytes only on lines of their own: in a listing line of #0 to #6
  // they would keep the helper waiting for the game.
  const parts = lines.map((line) => Buffer.from(line));
  if (r.chance(0.2)) parts.splice(r.int(0, parts.length), 0, withOddBytes(r, Buffer.from('junk'), 1), Buffer.from('\n'));
  if (r.chance(0.2)) parts.push(Buffer.from('half a line'));
  return Buffer.concat(parts);
}

function keysFor(r) {
  let keys = '';
  for (let k = r.int(0, 4); k > 0; k -= 1) keys += r.pick([' ', ' ', 'x', 'Q']);
  return keys + 'q';
}

function cases(count, series) {
  const r = random(series);
  return Array.from({ length: count }, () => ({ script: scriptFor(r), log: logFor(r), keys: keysFor(r) }));
}

// Scripts alone, most with odd bytes, for the checker's findings.
function oddScripts(count, series) {
  const r = random(series);
  return Array.from({ length: count }, () => withOddBytes(r, scriptFor(r), 0.8, ODDER));
}

module.exports = { cases, oddScripts };
