// The extension's half in a site page: passes the page's calls to the service worker and
// posts the answers back. The worker learns the page's address from the browser, so
// nothing here vouches for the page.
(() => {
  "use strict";
  const CHANNEL = "veloria-desktop";
  const NO_EXTENSION = "无法连接Veloria网桌面助手,请刷新页面";

  function answer(id, reply) {
    const message = { channel: CHANNEL, kind: "answer", id };
    if (reply && typeof reply.error === "string") {
      message.error = reply.error;
    } else {
      message.result = reply ? reply.result : null;
    }
    window.postMessage(message, location.origin);
  }

  window.addEventListener("message", (event) => {
    const data = event.data;
    if (event.source !== window || !data || data.channel !== CHANNEL || data.kind !== "call") {
      return;
    }
    const id = data.id;
    try {
      chrome.runtime.sendMessage({ method: data.method, args: data.args }, (reply) => {
        answer(id, chrome.runtime.lastError || !reply ? { error: NO_EXTENSION } : reply);
      });
    } catch {
      // The extension was reloaded or removed since the page loaded.
      answer(id, { error: NO_EXTENSION });
    }
  });
})();
