// What window.vostrel's calls take. A wrong argument is a TypeError that
// names it and says what it takes, thrown before anything runs, so that a
// caller learns of its mistake from the call and not from an odd run.
'use strict';

function makeVostrelChecks(bounds, bytesOf) {
  // Shows a wrong value short enough for a message, whatever it is.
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
    const takes = `a string or an array of key codes 0 to 255, at most ${bounds.keys.toLocaleString('en')} keys`;
    let bytes = null;
    if (keys === undefined) bytes = new Uint8Array(0);
    else if (typeof keys === 'string' || keys instanceof Uint8Array) bytes = bytesOf(keys);
    else if (Array.isArray(keys) && keys.length <= bounds.keys && keys.every((k) => Number.isInteger(k) && k >= 0 && k <= 255))
      bytes = Uint8Array.from(keys);
    if (bytes === null || bytes.length > bounds.keys) refuse(call, 'keys', takes, keys);
    return bytes;
  }

  function checkKey(key) {
    if (key === undefined || key === null) return;
    if (!Number.isInteger(key) || key < 0 || key > 255) refuse('cycle', 'key', 'a key code 0 to 255, or none', key);
  }

  return { checkFields, checkText, checkWhole, keyBytes, checkKey };
}

