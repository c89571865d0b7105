// Headless Chromium with the site's extension loaded, driven over stdin and stdout by the
// browser tests and the benchmark: one JSON object per line each way.
//   node browser-driver.mjs EXTENSION_DIR USER_DATA_DIR HOST_RESOLVER_RULES
// First line out: {"ready": true, "extensionId": "..."}, {"unavailable": "why"} when
// Chromium cannot start here, or {"error": "why"} when it started without the extension.
// Then per request {"op": "goto", "url": U} or {"op": "eval", "expr": JS} (a promise is
// awaited) one answer: {"value": V} or {"error": "why"}.
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

const [extensionDir, userDataDir, hostRules] = process.argv.slice(2);
const executablePath = process.env.PARLO_CHROMIUM || "/usr/bin/chromium";
const START_LIMIT_MS = 30000;
const EXTENSION_LIMIT_MS = 15000;

function send(message) {
  process.stdout.write(JSON.stringify(message) + "\n");
}

function firstLine(error) {
  return String(error && error.message ? error.message : error).split("\n")[0];
}

// Without these flags Chromium waits on network services that this closed machine lacks.
const args = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--disable-features=DisableLoadExtensionCommandLineSwitch",
  `--disable-extensions-except=${extensionDir}`,
  `--load-extension=${extensionDir}`,
  `--host-resolver-rules=${hostRules}`,
];

async function start() {
  try {
    return await chromium.launchPersistentContext(userDataDir, {
      executablePath,
      headless: true,
      args,
      ignoreDefaultArgs: ["--disable-extensions"],
      timeout: START_LIMIT_MS,
    });
  } catch (error) {
    send({ unavailable: `Chromium (${executablePath}) cannot start: ${firstLine(error)}` });
    return null;
  }
}

async function extensionWorker(context) {
  const ours = (worker) => worker.url().endsWith("/worker.js");
  const running = context.serviceWorkers().find(ours);
  if (running) return running;
  return context.waitForEvent("serviceworker", { predicate: ours, timeout: EXTENSION_LIMIT_MS });
}

async function serve(context, page) {
  const input = createInterface({ input: process.stdin });
  for await (const line of input) {
    if (!line.trim()) continue;
    try {
      const request = JSON.parse(line);
      if (request.op === "goto") {
        await page.goto(request.url);
        send({ value: page.url() });
      } else if (request.op === "eval") {
        const value = await page.evaluate(request.expr);
        send({ value: value === undefined ? null : value });
      } else {
        send({ error: `unknown op ${request.op}` });
      }
    } catch (error) {
      send({ error: firstLine(error) });
    }
  }
}

const context = await start();
if (context) {
  try {
    const worker = await extensionWorker(context);
    send({ ready: true, extensionId: new URL(worker.url()).host });
    const page = context.pages()[0] || (await context.newPage());
    await serve(context, page);
  } catch (error) {
    send({ error: `the extension did not start: ${firstLine(error)}` });
  }
  await context.close();
}
