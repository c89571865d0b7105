// The extension's service worker: takes the calls of the site's pages from bridge.js and
// passes them to the desktop client's native-messaging host, parlo-host. The page address
// sent to the host is the one the browser reports for the sending tab, never one the page
// supplies. One connection serves the calls that come close together; it is closed when
// idle, so a later call starts a host that reads the client's saved account afresh.
"use strict";

// Firefox loads site-page.js before this file as a background script.
if (typeof importScripts === "function") importScripts("site-page.js");

const HOST_NAME = "com.veloria.parlo";
// The methods pages may call, with their number of text arguments.
const METHODS = { IsImLogined: 0, ShareTolumora: 1, SafeCheck: 1 };
const CALL_LIMIT_MS = 15000;
// The host skips a request above 1 MiB without being able to say which one it was.
const MAX_ARGUMENT_CHARS = 65536;
const IDLE_CLOSE_MS = 10000;

const TEXT = {
  notInstalled: "客户端未安装",
  notAllowed: "此网页不能使用客户端",
  badCall: "调用参数错误",
  noAnswer: "客户端没有响应",
  failed: "客户端出错",
};

let port = null;
let idleTimer = null;
let nextId = 1;
const waiting = new Map();

function hostGone(reason) {
  return /not found|no such native application|failed to start/i.test(reason)
    ? TEXT.notInstalled
    : TEXT.failed;
}

function finish(id, reply) {
  const call = waiting.get(id);
  if (!call) return;
  waiting.delete(id);
  clearTimeout(call.timer);
  call.reply(reply);
  if (waiting.size === 0 && port) {
    clearTimeout(idleTimer);
    idleTimer = setTimeout(closePort, IDLE_CLOSE_MS);
  }
}

function closePort() {
  if (port && waiting.size === 0) {
    port.disconnect();
    port = null;
  }
}

function hostReply(answer) {
  if (typeof answer.error !== "string") return { result: answer.result ?? null };
  if (answer.error === "control not available") return { error: TEXT.notInstalled };
  if (/^(bad request|bad arguments|unknown method)$/.test(answer.error)) {
    return { error: TEXT.badCall };
  }
  return { error: TEXT.failed };
}

function openPort() {
  const opened = chrome.runtime.connectNative(HOST_NAME);
  opened.onMessage.addListener((answer) => {
    if (answer && Number.isInteger(answer.id)) finish(answer.id, hostReply(answer));
  });
  opened.onDisconnect.addListener((closed) => {
    const error = chrome.runtime.lastError || closed.error;
    const text = hostGone(error ? String(error.message) : "");
    if (port === opened) port = null;
    for (const id of [...waiting.keys()]) finish(id, { error: text });
  });
  return opened;
}

function callHost(pageUrl, method, args, reply) {
  clearTimeout(idleTimer);
  const id = nextId++;
  const timer = setTimeout(() => finish(id, { error: TEXT.noAnswer }), CALL_LIMIT_MS);
  waiting.set(id, { reply, timer });
  try {
    port = port || openPort();
    port.postMessage({ origin: pageUrl, method, args, id });
  } catch (error) {
    port = null;
    finish(id, { error: hostGone(String(error && error.message)) });
  }
}

function validArguments(message) {
  const method = message && message.method;
  const args = message && message.args;
  return typeof method === "string" &&
    Object.hasOwn(METHODS, method) &&
    Array.isArray(args) &&
    args.length === METHODS[method] &&
    args.every((arg) => typeof arg === "string" && arg.length <= MAX_ARGUMENT_CHARS);
}

chrome.runtime.onMessage.addListener((message, sender, sendResponse) => {
  const fromSitePage = sender.id === chrome.runtime.id && sender.tab && sender.frameId === 0 &&
    isSitePage(sender.url || "");
  if (!fromSitePage) {
    sendResponse({ error: TEXT.notAllowed });
    return false;
  }
  if (!validArguments(message)) {
    sendResponse({ error: TEXT.badCall });
    return false;
  }
  callHost(sender.url, message.method, message.args, sendResponse);
  return true;
});
