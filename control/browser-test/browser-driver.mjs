// A headless browser with the site's extension loaded, driven over stdin and stdout by the
// browser tests and the benchmark: one JSON object per line each way.
//   node browser-driver.mjs chromium|firefox EXTENSION_DIR PROFILE_DIR
// Every host name resolves to loopback. First line out: {"ready": true, "extensionId":
// "..."}, {"unavailable": "why"} when the browser cannot start here, or {"error": "why"}
// when it started without the extension. Then per request {"op": "goto", "url": U} or
// {"op": "eval", "expr": JS} (a promise is awaited) one answer: {"value": V} or
// {"error": "why"}.
import { createInterface } from "node:readline";
import { launchChromium } from "./chromium.mjs";
import { launchFirefox } from "./firefox.mjs";
import { firstLine } from "./driver-text.mjs";

const LAUNCHERS = { chromium: launchChromium, firefox: launchFirefox };
const [browserName, extensionDir, profileDir] = process.argv.slice(2);

function send(message) {
  process.stdout.write(JSON.stringify(message) + "\n");
}

async function serve(browser) {
  const input = createInterface({ input: process.stdin });
  for await (const line of input) {
    if (!line.trim()) continue;
    try {
      const request = JSON.parse(line);
      if (request.op === "goto") {
        send({ value: await browser.goto(request.url) });
      } else if (request.op === "eval") {
        const value = await browser.evaluate(request.expr);
        send({ value: value === undefined ? null : value });
      } else {
        send({ error: `unknown op ${request.op}` });
      }
    } catch (error) {
      send({ error: firstLine(error) });
    }
  }
}

const launch = LAUNCHERS[browserName];
const started = launch
  ? await launch(extensionDir, profileDir)
  : { unavailable: `no browser called ${browserName}` };
if (started.browser) {
  send({ ready: true, extensionId: started.extensionId });
  await serve(started.browser);
  await started.browser.close();
} else {
  send(started.unavailable ? { unavailable: started.unavailable } : { error: started.error });
  if (started.close) await started.close();
}
