// Runs in the page's own world on the site's pages and gives them window.veloriaDesktop,
// whose methods answer with promises. Calls travel as window messages to bridge.js, the
// extension's half in this tab; only messages this window posted to itself count, so no
// other window can answer in its place.
(() => {
  "use strict";
  const CHANNEL = "veloria-desktop";
  const pending = new Map();
  let nextId = 1;

  window.addEventListener("message", (event) => {
    const data = event.data;
    if (event.source !== window || !data || data.channel !== CHANNEL || data.kind !== "answer") {
      return;
    }
    const call = pending.get(data.id);
    if (!call) return;
    pending.delete(data.id);
    if (typeof data.error === "string") {
      call.reject(new Error(data.error));
    } else {
      call.resolve(data.result);
    }
  });

  function call(method, args) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      window.postMessage({ channel: CHANNEL, kind: "call", id, method, args }, location.origin);
    });
  }

  Object.defineProperty(window, "veloriaDesktop", {
    value: Object.freeze({
      isImLogined: () => call("IsImLogined", []),
      shareTolumora: (url) => call("ShareTolumora", [String(url)]),
      safeCheck: (uid) => call("SafeCheck", [String(uid)]),
    }),
    enumerable: true,
  });
})();
