// Headless Chromium through playwright-core, with the extension loaded unpacked. Chromium
// reads the native-messaging manifests of <profile>/NativeMessagingHosts/.
import { chromium } from "playwright-core";
import { firstLine } from "./driver-text.mjs";

const START_LIMIT_MS = 30000;
const EXTENSION_LIMIT_MS = 15000;

// Without these flags Chromium waits on network services that this closed machine lacks.
function chromiumArgs(extensionDir) {
  return [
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
    "--host-resolver-rules=MAP * 127.0.0.1",
  ];
}

async function extensionWorker(context) {
  const ours = (worker) => worker.url().endsWith("/worker.js");
  const running = context.serviceWorkers().find(ours);
  if (running) return running;
  return context.waitForEvent("serviceworker", { predicate: ours, timeout: EXTENSION_LIMIT_MS });
}

// {browser, extensionId}, {unavailable} or {error, close}.
export async function launchChromium(extensionDir, profileDir) {
  const executablePath = process.env.PARLO_CHROMIUM || "/usr/bin/chromium";
  let context;
  try {
    context = await chromium.launchPersistentContext(profileDir, {
      executablePath,
      headless: true,
      args: chromiumArgs(extensionDir),
      ignoreDefaultArgs: ["--disable-extensions"],
      timeout: START_LIMIT_MS,
    });
  } catch (error) {
    return { unavailable: `Chromium (${executablePath}) cannot start: ${firstLine(error)}` };
  }
  const close = () => context.close();
  try {
    const worker = await extensionWorker(context);
    const page = context.pages()[0] || (await context.newPage());
    const browser = {
      goto: async (url) => {
        await page.goto(url);
        return page.url();
      },
      evaluate: (expression) => page.evaluate(expression),
      close,
    };
    return { browser, extensionId: new URL(worker.url()).host };
  } catch (error) {
    return { error: `the extension did not start: ${firstLine(error)}`, close };
  }
}
