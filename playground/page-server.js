// vostrel-check's own language server, compiled into the page, behind the
// editor's language server client: every message goes to it and back in
// the page, nothing leaves it. The server announces what it can do, and
// the client offers all of that; the page adds only what it shows of the
// diagnostics (page-findings.js).
//
// On the way to the server a byte the editor shows as U+DC00 + the byte
// (bytetext.js) travels as U+10FF00 + the byte, which JSON can carry; a
// character of U+10FF00 to U+10FFFF the editor holds travels as its four
// bytes, each so. The server reads them back into the script's bytes, and
// sends what it says the same way, which comes back here as the editor's
// own characters.
function makePageServer(page) {
  'use strict';
  const K = VostrelEditorKit;
  const URI = 'file:///readscript.vsq';
  const encoder = new TextEncoder();

  const ESCAPED_OUT = /\\udc[89a-f][0-9a-f]|[\u{10ff00}-\u{10ffff}]/iu;
  const BYTES_OUT = /[\udc80-\udcff]|[\u{10ff00}-\u{10ffff}]/gu;
  const BYTES_IN = /[\u{10ff80}-\u{10ffff}]/u;
  const BYTES_IN_ALL = /[\u{10ff80}-\u{10ffff}]/gu;
  const asWire = (byte) => String.fromCodePoint(0x10ff00 + byte);

  function toWire(message) {
    if (!ESCAPED_OUT.test(message)) return message;
    const wire = (text) => text.replace(BYTES_OUT, (c) => (c.length === 1 ? asWire(c.charCodeAt(0) - 0xdc00) : Array.from(encoder.encode(c), asWire).join('')));
    return JSON.stringify(JSON.parse(message, (key, value) => (typeof value === 'string' ? wire(value) : value)));
  }

  function fromWire(message) {
    if (!BYTES_IN.test(message)) return message;
    const shown = (text) => text.replace(BYTES_IN_ALL, (c) => String.fromCharCode(0xdc00 + c.codePointAt(0) - 0x10ff00));
    return JSON.stringify(JSON.parse(message, (key, value) => (typeof value === 'string' ? shown(value) : value)));
  }

  // The server answers at once; the client hears the answer after the
  // call that asked, as from any server.
  let server = null;
  let handlers = [];
  const transport = {
    send(message) {
      if (server === null) throw new Error('the language server is not running');
      const replies = server.receive(toWire(message)).map(fromWire);
      if (replies.length > 0) queueMicrotask(() => replies.forEach((reply) => handlers.forEach((handler) => handler(reply))));
    },
    subscribe(handler) {
      handlers.push(handler);
    },
    unsubscribe(handler) {
      handlers = handlers.filter((other) => other !== handler);
    },
  };

  // What the server's Markdown becomes, it quotes a stranger's script: only
  // plain text in a few plain elements, with no attribute at all.
  const KEPT = new Set(['P', 'CODE', 'PRE', 'STRONG', 'EM', 'B', 'I', 'UL', 'OL', 'LI', 'BR', 'HR', 'H1', 'H2', 'H3', 'H4', 'BLOCKQUOTE']);
  function sanitize(html) {
    const parsed = new DOMParser().parseFromString(html, 'text/html');
    const clean = (node, into) => {
      for (const child of node.childNodes) {
        if (child.nodeType === Node.TEXT_NODE) into.appendChild(document.createTextNode(child.textContent));
        else if (child.nodeType === Node.ELEMENT_NODE && KEPT.has(child.tagName)) clean(child, into.appendChild(document.createElement(child.tagName)));
        else if (child.nodeType === Node.ELEMENT_NODE) clean(child, into);
      }
      return into;
    };
    return clean(parsed.body, document.createElement('div')).innerHTML;
  }

  const SEVERITIES = { 1: 'error', 2: 'warning', 3: 'note', 4: 'note' };

  // The diagnostics, where they stand in the editor's text now: those
  // the server sent for an older text are moved with the edits since.
  function diagnosticsArrived(client, params) {
    const file = client.workspace.getFile(params.uri);
    if (!file || (params.version != null && params.version !== file.version)) return false;
    const view = file.getView();
    const plugin = view && K.LSPPlugin.get(view);
    if (!plugin) return false;
    const at = (position) => plugin.unsyncedChanges.mapPos(plugin.fromPosition(position, plugin.syncedDoc));
    const findings = params.diagnostics.map((item) => ({
      from: at(item.range.start),
      to: at(item.range.end),
      severity: SEVERITIES[item.severity] || 'error',
      message: item.message,
      leftOut: item.data && item.data.leftOut,
    }));
    page.findingsArrived(view, findings, plugin.unsyncedChanges.empty);
    return true;
  }

  const client = new K.LSPClient({
    timeout: 20000,
    // The editor shows a carriage return as a character of its line.
    initializationOptions: { lineEnds: 'lineFeed' },
    sanitizeHTML: sanitize,
    notificationHandlers: { 'textDocument/publishDiagnostics': diagnosticsArrived },
    extensions: [K.serverCompletion(), K.hoverTooltips({ hoverTime: 300 }), K.signatureHelp()],
  });

  // The server reads the script again once typing pauses, sooner for a
  // short script; a request of the editor's sends the edits first anyway.
  const pauseSync = K.ViewPlugin.fromClass(class {
    constructor() {
      this.timer = null;
    }
    update(update) {
      if (!update.docChanged) return;
      clearTimeout(this.timer);
      const delay = 150 + Math.min(1000, update.state.doc.lines / 200);
      this.timer = setTimeout(() => {
        const plugin = K.LSPPlugin.get(update.view);
        if (plugin) plugin.client.sync();
      }, delay);
    }
    destroy() {
      clearTimeout(this.timer);
    }
  });

  const serverExtensions = () => [client.plugin(URI, 'vsq'), pauseSync];

  // Starts the server in an instance of the engine of its own.
  async function startServer() {
    server = await page.vostrel.languageServer();
    page.holdBytes(server.held);
    client.connect(transport);
    await client.initializing;
  }

  return { serverExtensions, startServer };
}
