// Colours script lines with the VS Code extension's own grammar: a small
// reader for the parts of a TextMate grammar that grammar uses (match rules
// with captures, capture patterns, begin/end rules, includes), with the
// browser's regular expressions.
'use strict';

function makeHighlighter(grammar) {
  const cache = new Map();

  function regex(source) {
    let compiled = cache.get(source);
    if (!compiled) {
      compiled = new RegExp(source, 'gd');
      cache.set(source, compiled);
    }
    return compiled;
  }

  // The rules a pattern list stands for, includes expanded.
  function expand(patterns) {
    const rules = [];
    for (const pattern of patterns || []) {
      if (pattern.include) {
        const included = grammar.repository[pattern.include.slice(1)];
        if (included.patterns && !included.match && !included.begin) rules.push(...expand(included.patterns));
        else rules.push(included);
      } else {
        rules.push(pattern);
      }
    }
    return rules;
  }

  // The earliest match of any rule from `from` on; the first rule wins a tie.
  function firstMatch(rules, text, from, end) {
    let best = null;
    for (const rule of rules) {
      const pattern = regex(rule.match || rule.begin);
      pattern.lastIndex = from;
      const found = pattern.exec(text);
      if (found && found.index < end && (best === null || found.index < best.found.index))
        best = { rule, found };
    }
    return best;
  }

  function applyCaptures(captures, found, text, scopes) {
    if (!captures) return;
    const numbers = Object.keys(captures)
      .map(Number)
      .sort((a, b) => a - b);
    for (const number of numbers) {
      const span = found.indices[number];
      if (!span || span[0] === span[1]) continue;
      const capture = captures[number];
      for (let k = span[0]; k < span[1]; k += 1) if (capture.name) scopes[k].push(capture.name);
      if (capture.patterns) scan(expand(capture.patterns), text, span[0], span[1], scopes);
    }
  }

  // Gives each character of text[from, end) the scopes the rules put on it.
  function scan(rules, text, from, end, scopes) {
    let at = from;
    while (at < end) {
      const best = firstMatch(rules, text, at, end);
      if (best === null) return;
      const { rule, found } = best;
      const start = found.index;
      let stop = Math.min(start + found[0].length, end);
      if (rule.match) {
        for (let k = start; k < stop; k += 1) if (rule.name) scopes[k].push(rule.name);
        applyCaptures(rule.captures, found, text, scopes);
      } else {
        stop = scanBlock(rule, found, text, end, scopes);
      }
      at = stop > at ? stop : at + 1;
    }
  }

  // A begin/end rule: its inner patterns until its end, or the end of the
  // text it is in.
  function scanBlock(rule, found, text, end, scopes) {
    const start = found.index;
    const afterBegin = start + found[0].length;
    const depth = scopes.slice(start, end).map((list) => list.length);
    applyCaptures(rule.beginCaptures, found, text, scopes);
    const inner = expand(rule.patterns);
    const closing = regex(rule.end);
    let at = afterBegin;
    let stop = end;
    while (at < end) {
      closing.lastIndex = at;
      const close = closing.exec(text);
      const closeAt = close && close.index < end ? close.index : end;
      const next = firstMatch(inner, text, at, closeAt);
      if (next === null || next.found.index >= closeAt) {
        if (close && close.index < end) {
          stop = close.index + close[0].length;
          applyCaptures(rule.endCaptures, close, text, scopes);
        }
        break;
      }
      const length = next.found[0].length;
      scan([next.rule], text, next.found.index, next.found.index + Math.max(length, 1), scopes);
      at = next.found.index + Math.max(length, 1);
    }
    for (let k = start; k < stop; k += 1) if (rule.name) scopes[k].splice(depth[k - start], 0, rule.name);
    return stop;
  }

  const top = expand(grammar.patterns);

  // The line's tokens, [{text, scopes}], the grammar's scope first in each.
  function tokenizeLine(line) {
    const scopes = Array.from({ length: line.length }, () => []);
    scan(top, line, 0, line.length, scopes);
    const tokens = [];
    for (let k = 0; k < line.length; k += 1) {
      const key = scopes[k].join(' ');
      const last = tokens[tokens.length - 1];
      if (last && last.key === key) last.text += line[k];
      else tokens.push({ text: line[k], key, scopes: [grammar.scopeName, ...scopes[k]] });
    }
    return tokens.map(({ text, scopes: s }) => ({ text, scopes: s }));
  }

  return { tokenizeLine };
}

if (typeof module === 'object') module.exports = { makeHighlighter };
