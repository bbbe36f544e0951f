// Copy link: the script and the console log, byte for byte, in the link's
// fragment, #z=1&sum=S-L&script=...&log=...: the bytes compressed by the
// browser's own deflate, in base64url, and first the CRC-32 of each (of the
// bytes themselves), so that a link cut short or mistyped is told, not run.
// A link without z=1, as earlier pages made them, holds the bytes as they
// are, and opens as it did.
function makePageLink(page) {
  'use strict';
  const { $, count, byteText } = page;
  // Chromium opens a link of up to 2 MB.
  const LINK_LIMIT = 2 * 1024 * 1024;

  const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });

  function crc32(bytes) {
    let c = 0xffffffff;
    for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
    return ((c ^ 0xffffffff) >>> 0).toString(16).padStart(8, '0');
  }

  function toBase64Url(bytes) {
    let binary = '';
    for (let k = 0; k < bytes.length; k += 0x8000) binary += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  // The bytes, or null when the text is no base64url.
  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  }

  async function deflated(bytes) {
    const out = new Response(new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate')));
    return new Uint8Array(await out.arrayBuffer());
  }

  // A link of 2 MB could unpack to 2 GB: a script or log of the link
  // unpacks to at most this many bytes (twice the largest script the page
  // takes), or is refused. It is fed to the stream a kilobyte at a time,
  // and each kilobyte unpacks to at most a megabyte, so the page never
  // holds much more than the bound.
  const UNPACKED_LIMIT = 8 << 20;
  const FED = 1024;
  const TOO_LARGE = { tooLarge: true };

  function joined(chunks, size) {
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }

  // The bytes, TOO_LARGE past the bound, or null when they are no deflate
  // stream.
  async function inflated(bytes) {
    const stream = new DecompressionStream('deflate');
    const writer = stream.writable.getWriter();
    const reader = stream.readable.getReader();
    const feeding = (async () => {
      for (let k = 0; k < bytes.length; k += FED) await writer.write(bytes.subarray(k, k + FED));
      await writer.close();
    })();
    feeding.catch(() => {});
    const chunks = [];
    let size = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        size += value.length;
        if (size > UNPACKED_LIMIT) {
          await reader.cancel();
          return TOO_LARGE;
        }
        chunks.push(value);
      }
      await feeding;
    } catch (error) {
      return null;
    }
    return joined(chunks, size);
  }

  async function linkFragment(script, log) {
    return '#z=1&sum=' + crc32(script) + '-' + crc32(log) + '&script=' + toBase64Url(await deflated(script)) +
      '&log=' + toBase64Url(await deflated(log));
  }

  const NO_SCRIPT = 'This link holds no script the page can read: it may have been cut short or changed. ';

  // What the fragment holds: {script, log} (log null when it has none), or
  // {refused: why}, or null when there is no fragment at all.
  async function readFragment(hash) {
    if (hash === '' || hash === '#') return null;
    const fields = new URLSearchParams(hash.slice(1));
    const field = async (name) => {
      const bytes = fields.has(name) ? fromBase64Url(fields.get(name)) : null;
      return bytes !== null && fields.get('z') === '1' ? inflated(bytes) : bytes;
    };
    const script = await field('script');
    const log = await field('log');
    if (script === TOO_LARGE || log === TOO_LARGE)
      return { refused: `This link unpacks to more than ${count(UNPACKED_LIMIT)} bytes of ${script === TOO_LARGE ? 'script' : 'console log'}: more than the page takes. ` };
    if (script === null || (fields.has('log') && log === null)) return { refused: NO_SCRIPT };
    if (fields.has('sum')) {
      if (fields.get('sum') !== crc32(script) + '-' + crc32(log || new Uint8Array(0))) return { refused: NO_SCRIPT };
      return { script, log };
    }
    return { script, log, note: 'This link was made by an earlier playground, which gave no way to tell a link cut short: check the script.' };
  }

  // Takes the link's script and log; a link that is not valid leaves the
  // page as it was and says so. Resolves to whether it took them.
  async function loadFragment() {
    const read = await readFragment(location.hash);
    if (read === null) return false;
    if (read.refused) {
      page.notice = read.refused + (page.hasResult() ? 'The page keeps what it had.' : 'The page shows its own start instead.');
      page.tell();
      return false;
    }
    const script = byteText.toText(read.script);
    const refused = page.tooLarge(script);
    if (refused !== null) {
      page.notice = refused;
      page.tell();
      return false;
    }
    page.setScript(script);
    page.setLog(read.log !== null ? read.log : page.defaultLog());
    $('examples').value = '';
    page.notice = read.note || '';
    return true;
  }

  async function share() {
    const fragment = await linkFragment(page.scriptBytes(), page.logBytes());
    const link = location.href.replace(/#.*$/, '') + fragment;
    if (link.length > LINK_LIMIT) {
      $('shared').textContent = `too large for a link: it would be ${count(link.length)} characters, and a browser opens ` +
        `no more than ${count(LINK_LIMIT)}`;
      return;
    }
    history.replaceState(null, '', fragment);
    try {
      await navigator.clipboard.writeText(link);
      $('shared').textContent = 'link copied';
    } catch (error) {
      $('shared').textContent = 'the link is in the address bar';
    }
  }

  return { loadFragment, share };
}
