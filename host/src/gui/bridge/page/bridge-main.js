// The page side of the host bridge, run before any script of the document: the frozen
// window.__VELMORA__, the native alert/confirm, and external link clicks handed to the system.
// Calls leave as the DOM event "velmora:call" for the private-world relay; answers come back as
// "velmora:reply" and host events as "velmora:event", each with JSON text as detail.
(() => {
  'use strict';
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, '__VELMORA__')) return;

  // Taken now, so page code that patches globals later cannot break the channel.
  const doc = document;
  const { stringify, parse } = JSON;
  const includes = String.prototype.includes;
  const test = RegExp.prototype.test;
  const CustomEventCtor = CustomEvent;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const on = EventTarget.prototype.addEventListener;
  const freeze = Object.freeze;
  const btoaFn = btoa.bind(window);
  const atobFn = atob.bind(window);
  const logError = console.error.bind(console);

  const pending = new Map();
  let nextCall = 1;

  on.call(doc, 'velmora:reply', (event) => {
    let message;
    try {
      message = parse(event.detail);
    } catch {
      return;
    }
    const call = message && pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    if (message.ok) call.resolve(message.value === undefined ? null : message.value);
    else call.reject(String(message.error));
  });

  // JSON.stringify writes a lone surrogate as an escape \udXXX (a whole pair stays as it is), and
  // JSON readers refuse such text. An escape counts only after an even run of backslashes: "\\ud83d"
  // is a backslash and plain letters.
  const loneSurrogate = /(?:^|[^\\])(?:\\\\)*\\ud[89a-f][0-9a-f]{2}/;
  const holdsLoneSurrogate = (text) => includes.call(text, '\\ud') && test.call(loneSurrogate, text);

  // Resolves with the JSON result, rejects with a plain text.
  function invoke(cmd, args = {}) {
    return new Promise((resolve, reject) => {
      const id = nextCall++;
      let detail;
      try {
        detail = stringify({ id, cmd: String(cmd), args: args == null ? {} : args });
      } catch (error) {
        reject(`Command ${cmd}: the arguments cannot be sent: ${(error && error.message) || error}`);
        return;
      }
      if (holdsLoneSurrogate(detail)) {
        reject(`Command ${cmd}: the arguments cannot be sent: a text holds a lone UTF-16 surrogate (a character cut in half)`);
        return;
      }
      pending.set(id, { resolve, reject });
      dispatch.call(doc, new CustomEventCtor('velmora:call', { detail }));
    });
  }

  // Bytes travel as base64 text.
  function toBase64(bytes) {
    let u8;
    if (bytes instanceof Uint8Array) u8 = bytes;
    else if (bytes instanceof ArrayBuffer) u8 = new Uint8Array(bytes);
    else if (ArrayBuffer.isView(bytes)) u8 = new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    else if (Array.isArray(bytes)) u8 = Uint8Array.from(bytes);
    else if (typeof bytes === 'string') u8 = new TextEncoder().encode(bytes);
    else throw 'expected bytes (Uint8Array, ArrayBuffer or an array of numbers)';
    let binary = '';
    for (let i = 0; i < u8.length; i += 0x8000) binary += String.fromCharCode.apply(null, u8.subarray(i, i + 0x8000));
    return btoaFn(binary);
  }
  function fromBase64(text) {
    const binary = atobFn(text);
    const out = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
    return out;
  }
  const withBytes = (cmd, path, bytes) => {
    let data;
    try {
      data = toBase64(bytes);
    } catch (error) {
      return Promise.reject(`Command ${cmd}: invalid argument 'data': ${error}`);
    }
    return invoke(cmd, { path, data });
  };

  // Host events: handlers by listener id.
  const listeners = new Map();
  on.call(doc, 'velmora:event', (event) => {
    let message;
    try {
      message = parse(event.detail);
    } catch {
      return;
    }
    for (const [id, entry] of [...listeners]) {
      if (entry.event !== message.event) continue;
      try {
        entry.handler({ event: message.event, id, payload: message.payload });
      } catch (error) {
        logError(error);
      }
    }
  });
  function unlisten(event, id) {
    listeners.delete(id);
    return invoke('events.unlisten', { event: String(event), id });
  }
  async function listen(event, handler) {
    if (typeof handler !== 'function') throw 'events.listen: the handler must be a function';
    const name = String(event);
    const id = await invoke('events.listen', { event: name });
    listeners.set(id, { event: name, handler });
    return () => unlisten(name, id);
  }
  const targetLabel = (target) => (target && typeof target === 'object' ? target.label : target);

  const bridge = freeze({
    invoke,
    listen,
    dialogs: freeze({
      open: (options = {}) => invoke('dialogs.open', { options }),
      save: (options = {}) => invoke('dialogs.save', { options }),
      ask: (message, options = {}) => invoke('dialogs.ask', { message: String(message), options }),
      confirm: (message, options = {}) => invoke('dialogs.confirm', { message: String(message), options }),
      message: (message, options = {}) => invoke('dialogs.message', { message: String(message), options }),
    }),
    files: freeze({
      exists: (path) => invoke('files.exists', { path }),
      mkdir: (path, options = {}) => invoke('files.mkdir', { path, recursive: !!(options && options.recursive) }),
      readDir: (path) => invoke('files.readDir', { path }),
      stat: (path) => invoke('files.stat', { path }),
      readFile: (path) => invoke('files.readFile', { path }).then(fromBase64),
      readTextFile: (path) => invoke('files.readTextFile', { path }),
      readTextFileLines: (path) => invoke('files.readTextFileLines', { path }),
      writeFile: (path, bytes) => withBytes('files.writeFile', path, bytes),
      writeTextFile: (path, text) => invoke('files.writeTextFile', { path, text }),
      copyFile: (from, to) => invoke('files.copyFile', { from, to }),
      remove: (path, options = {}) => invoke('files.remove', { path, recursive: !!(options && options.recursive) }),
      open: (path, options = {}) =>
        invoke('files.open', { path, append: !!(options && options.append) }).then((handle) =>
          freeze({
            rid: handle,
            write: (bytes) => {
              let data;
              try {
                data = toBase64(bytes);
              } catch (error) {
                return Promise.reject(`Command files.write: invalid argument 'data': ${error}`);
              }
              return invoke('files.write', { handle, data });
            },
            close: () => invoke('files.close', { handle }),
            discard: () => invoke('files.discard', { handle }),
          }),
        ),
    }),
    paths: freeze({
      documentDir: () => invoke('paths.documentDir'),
      homeDir: () => invoke('paths.homeDir'),
      dataDir: () => invoke('paths.dataDir'),
      downloadDir: () => invoke('paths.downloadDir'),
      join: (...parts) => invoke('paths.join', { parts }),
      normalize: (path) => invoke('paths.normalize', { path }),
      resolve: (...parts) => invoke('paths.resolve', { parts }),
      basename: (path, ext) => invoke('paths.basename', ext === undefined ? { path } : { path, ext }),
      dirname: (path) => invoke('paths.dirname', { path }),
      extname: (path) => invoke('paths.extname', { path }),
      isAbsolute: (path) => invoke('paths.isAbsolute', { path }),
    }),
    events: freeze({
      listen,
      unlisten,
      emit: (event, payload = null) => invoke('events.emit', { event, payload }),
      emitTo: (target, event, payload = null) => invoke('events.emitTo', { target: targetLabel(target), event, payload }),
    }),
    opener: freeze({
      openUrl: (url) => invoke('opener.openUrl', { url: String(url) }),
      openPath: (path) => invoke('opener.openPath', { path }),
      revealItemInDir: (path) => invoke('opener.revealItemInDir', { path }),
      open: (target) => invoke('opener.open', { target: String(target) }),
    }),
    process: freeze({
      exit: (code = 0) => invoke('process.exit', { code }),
      relaunch: () => invoke('process.relaunch'),
    }),
    app: freeze({ info: () => invoke('app.info') }),
    window: freeze({
      info: () => invoke('window.info'),
      monitors: () => invoke('window.monitors'),
      cursorPosition: () => invoke('window.cursorPosition'),
    }),
  });
  Object.defineProperty(window, '__VELMORA__', { value: bridge, writable: false, configurable: false, enumerable: false });

  // Native message and confirm dialogs; confirm answers through a promise.
  window.alert = (message) => {
    bridge.dialogs.message(message === undefined ? '' : String(message)).catch(logError);
  };
  window.confirm = (message) => bridge.dialogs.confirm(message === undefined ? '' : String(message));

  // A primary click on an external link that would open a new window (target _blank, or Ctrl/Shift)
  // goes to the system's default handler, unless the page handled the click itself.
  const EXTERNAL = ['http:', 'https:', 'mailto:', 'tel:'];
  on.call(window, 'click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const start = event.target instanceof Element ? event.target : null;
    const link = start && start.closest('a[href]');
    if (!link) return;
    const blank = (link.getAttribute('target') || '').toLowerCase() === '_blank';
    if (!blank && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(link.getAttribute('href'), doc.baseURI);
    } catch {
      return;
    }
    if (!EXTERNAL.includes(url.protocol)) return;
    event.preventDefault();
    bridge.opener.openUrl(url.href).catch((error) => console.warn('Cannot open link:', error));
  });
})();
