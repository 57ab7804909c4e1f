// Relay in the private script world "velmora-bridge": the only code that can reach the host's
// message handler. It talks to the page's bridge through DOM events whose detail is JSON text, which
// frames of other origins cannot dispatch on this document.
(() => {
  'use strict';
  if (window.top !== window) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velmora;
  if (!channel) return;
  const doc = document;
  const reply = (text) => doc.dispatchEvent(new CustomEvent('velmora:reply', { detail: text }));

  doc.addEventListener('velmora:call', (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    // The page's bridge writes the id first; the host echoes it in its answer.
    const match = /^\{"id":(\d+),/.exec(text);
    if (!match) return;
    const id = Number(match[1]);
    const fail = (error) => reply(JSON.stringify({ id, ok: false, error }));
    channel.postMessage(text).then(
      (answer) => (typeof answer === 'string' ? reply(answer) : fail('The host gave no answer')),
      (error) => fail(String((error && error.message) || error)),
    );
  });
})();
