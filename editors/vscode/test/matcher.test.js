// The problem matchers against what the real checker prints for the
// checker's own test scripts: every finding is read by exactly one
// matcher, into the very file, line, severity and message it came from.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { extension, repository, runChecker, checkerMissing } = require('./helpers');

const manifest = JSON.parse(fs.readFileSync(path.join(extension, 'package.json'), 'utf8'));
const matchers = manifest.contributes.problemMatchers;
const checkFixtures = path.join(repository, 'tests', 'check');

// What an editor takes from one output line: the matcher that reads it
// and the fields, or null when none does.
function readLine(line) {
  const read = [];
  for (const matcher of matchers) {
    const pattern = matcher.pattern;
    const match = new RegExp(pattern.regexp).exec(line);
    if (match)
      read.push({
        matcher: matcher.name,
        file: match[pattern.file],
        line: pattern.line ? Number(match[pattern.line]) : undefined,
        severity: match[pattern.severity],
        message: match[pattern.message],
      });
  }
  assert.ok(read.length <= 1, `${line}: read by ${read.map((r) => r.matcher).join(' and ')}`);
  return read[0] || null;
}

function rebuilt(finding) {
  const where = finding.line === undefined ? finding.file : `${finding.file}:${finding.line}`;
  return `${where}: ${finding.severity}: ${finding.message}`;
}

// Under each finding the checker shows its line and a caret, indented by
// four blanks; after each script's findings comes what it can write: "FILE
// can write:" and its lines, indented by two. No matcher may take any of
// those for a finding, whatever the script's lines say.
function isExcerpt(line) {
  return line.startsWith('    ');
}

function isWhatItWrites(line) {
  return / can write:( nothing)?$/.test(line) || (line.startsWith('  ') && !isExcerpt(line));
}

function checkOutput(lines) {
  const summary = lines[lines.length - 1];
  assert.match(summary, /^\d+ errors?, \d+ warnings?$/);
  assert.strictEqual(readLine(summary), null, 'the summary is no finding');
  const writes = lines.filter(isWhatItWrites);
  assert.ok(writes.length > 0, 'no script says what it can write');
  for (const line of writes.concat(lines.filter(isExcerpt)))
    assert.strictEqual(readLine(line), null, `${line}: taken for a finding`);
  const findings = lines.slice(0, -1).filter((line) => !isWhatItWrites(line) && !isExcerpt(line)).map((line) => {
    const finding = readLine(line);
    assert.ok(finding, `no matcher reads: ${line}`);
    assert.strictEqual(rebuilt(finding), line);
    return finding;
  });
  return findings;
}

const scripts = ['faulty.vsq', 'clean.vsq', 'no-such-script.vsq'];

test('the matchers read every finding on the checker\'s test scripts', { skip: checkerMissing }, () => {
  const findings = checkOutput(runChecker(checkFixtures, scripts).lines);
  assert.deepStrictEqual([...new Set(findings.map((f) => f.severity))].sort(), ['error', 'note', 'warning']);
  const whole = findings.filter((f) => f.line === undefined);
  assert.deepStrictEqual(whole.map((f) => [f.matcher, f.file]), [['vostrel-check-file', 'no-such-script.vsq']]);
  for (const finding of findings.filter((f) => f.line !== undefined)) {
    assert.strictEqual(finding.matcher, 'vostrel-check');
    assert.strictEqual(finding.file, 'faulty.vsq');
  }
});

// The check task names the script by its full path, and on Windows that
// starts with a drive and may hold blanks.
test('the matchers read findings about scripts named by full paths', { skip: checkerMissing }, () => {
  const full = scripts.map((name) => path.join(checkFixtures, name));
  const native = checkOutput(runChecker(checkFixtures, full).lines);
  assert.ok(native.every((finding) => full.includes(finding.file)));
  const windows = 'C:\\Users\\A Player\\My Scripts\\';
  const lines = runChecker(checkFixtures, scripts).lines.map((line) => /^(\d+ errors| )/.test(line) ? line : windows + line);
  for (const finding of checkOutput(lines))
    assert.ok(finding.file.startsWith(windows), finding.file);
});

// A script's line may itself read like a report line; shown indented under
// its finding, it is none.
test('an excerpt of a script line is no finding', () => {
  for (const line of ['    send faulty.vsq:3: error: no', '    x: warning: y', '         ^~~~'])
    assert.strictEqual(readLine(line), null, line);
});
