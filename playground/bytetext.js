// The editor and the log box hold text, the helper reads bytes. So that a
// script or a log goes through the page byte for byte, the page shows what
// a text box cannot hold, or would hide, as characters of their own:
//   a carriage return, and every other control character but tab and line
//   feed, as its Control Picture (U+2400 + the byte; DEL as U+2421);
//   a byte that is no part of valid UTF-8, and each byte of a Control
//   Picture or of a character from U+10FF00 to U+10FFFF the file itself
//   holds, as U+DC00 + the byte: a lone surrogate, which no valid UTF-8
//   gives. (The language server is handed such a byte as U+10FF00 + the
//   byte, which JSON can carry.)
// A file shown and taken back unchanged is the same bytes; a Control
// Picture typed into the box is its control character.
'use strict';

function makeByteText() {
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
  const strict = new TextDecoder('utf-8', { ignoreBOM: true, fatal: true });
  const encoder = new TextEncoder();
  const SHOWN = /[\u0000-\u0008\u000b-\u001f\u007f\u2400-\u241f\u2421\u{10ff00}-\u{10ffff}]/u;
  const STANDS_FOR_BYTE = /[\u2400-\u241f\u2421]|[\udc80-\udcff]/u;
  const STANDS_FOR_BYTES = /([\u2400-\u241f\u2421]|[\udc80-\udcff])/u;

  const isControl = (b) => (b < 0x20 && b !== 0x09 && b !== 0x0a) || b === 0x7f;
  const picture = (b) => String.fromCharCode(b === 0x7f ? 0x2421 : 0x2400 + b);
  const escaped = (b) => String.fromCharCode(0xdc00 + b);

  // The length of the valid UTF-8 sequence of two or more bytes at i, or 0.
  function sequenceAt(bytes, i) {
    const lead = bytes[i];
    let length;
    if (lead >= 0xc2 && lead <= 0xdf) length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) length = 3;
    else if (lead >= 0xf0 && lead <= 0xf4) length = 4;
    else return 0;
    if (i + length > bytes.length) return 0;
    for (let k = 1; k < length; k += 1) if ((bytes[i + k] & 0xc0) !== 0x80) return 0;
    const second = bytes[i + 1];
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((lead === 0xe0 && second < 0xa0) || (lead === 0xed && second >= 0xa0)) return 0;
    if ((lead === 0xf0 && second < 0x90) || (lead === 0xf4 && second >= 0x90)) return 0;
    return length;
  }

  const isPictureAt = (bytes, i) =>
    bytes[i] === 0xe2 && bytes[i + 1] === 0x90 && (bytes[i + 2] <= 0x9f || bytes[i + 2] === 0xa1);
  const isBytePlaneAt = (bytes, i) => bytes[i] === 0xf4 && bytes[i + 1] === 0x8f && bytes[i + 2] >= 0xbc;

  function slowText(bytes) {
    const parts = [];
    let plain = 0;
    const flush = (end) => {
      if (end > plain) parts.push(decoder.decode(bytes.subarray(plain, end)));
    };
    for (let i = 0; i < bytes.length; ) {
      const b = bytes[i];
      let length = 1;
      let shown = null;
      if (b < 0x80) {
        if (isControl(b)) shown = picture(b);
      } else {
        length = sequenceAt(bytes, i);
        if (length === 0) {
          length = 1;
          shown = escaped(b);
        } else if ((length === 3 && isPictureAt(bytes, i)) || (length === 4 && isBytePlaneAt(bytes, i))) {
          shown = Array.from(bytes.subarray(i, i + length), escaped).join('');
        }
      }
      if (shown !== null) {
        flush(i);
        parts.push(shown);
        plain = i + length;
      }
      i += length;
    }
    flush(bytes.length);
    return parts.join('');
  }

  // The text that shows the bytes.
  function toText(bytes) {
    try {
      const text = strict.decode(bytes);
      if (!SHOWN.test(text)) return text;
    } catch (error) {
      // not valid UTF-8: some bytes are shown one by one
    }
    return slowText(bytes);
  }

  // The bytes the text shows.
  function toBytes(text) {
    if (!STANDS_FOR_BYTE.test(text)) return encoder.encode(text);
    const parts = text.split(STANDS_FOR_BYTES).map((part, k) => {
      if (k % 2 === 0) return encoder.encode(part);
      const code = part.charCodeAt(0);
      if (code >= 0xdc00) return Uint8Array.of(code - 0xdc00);
      return Uint8Array.of(code === 0x2421 ? 0x7f : code - 0x2400);
    });
    const joined = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    let at = 0;
    for (const part of parts) {
      joined.set(part, at);
      at += part.length;
    }
    return joined;
  }

  // Whether a character of the text stands for a byte it shows.
  const standsForByte = (character) => STANDS_FOR_BYTE.test(character);

  return { toText, toBytes, standsForByte };
}

if (typeof module === 'object') module.exports = { makeByteText };
