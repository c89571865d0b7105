// Headless Firefox (Debian's firefox-esr) driven through Marionette, with the extension
// installed as a temporary add-on, which needs no signature. Firefox reads the member's
// native-messaging manifests from $HOME/.mozilla/native-messaging-hosts/, so the profile
// folder only holds the browser's own state.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { firstLine } from "./driver-text.mjs";
import { Marionette } from "./marionette.mjs";

// A loaded machine takes its time to start Firefox; the C++ side waits longer still.
const START_LIMIT_MS = 100000;
const REQUEST_LIMIT_MS = 50000;
const QUIT_LIMIT_MS = 15000;

const PREFERENCES = {
  // Marionette on a free port, written to <profile>/MarionetteActivePort.
  "marionette.port": 0,
  // Every host name on loopback, where the tests' servers listen; plain http stays http.
  "network.dns.forceResolve": "127.0.0.1",
  "network.proxy.type": 0,
  "dom.security.https_first": false,
  "dom.security.https_first_schemeless": false,
  // The tests open windows from script and addresses with a user part without a prompt.
  "dom.disable_open_during_load": false,
  "network.http.phishy-userpass-length": 255,
  // Nothing at start and no services of the outside world.
  "browser.shell.checkDefaultBrowser": false,
  "browser.startup.page": 0,
  "browser.aboutwelcome.enabled": false,
  "datareporting.policy.dataSubmissionEnabled": false,
  "datareporting.healthreport.uploadEnabled": false,
  "toolkit.telemetry.enabled": false,
  "app.normandy.enabled": false,
  "app.update.disabledForTesting": true,
  "extensions.update.enabled": false,
  "extensions.getAddons.cache.enabled": false,
  "browser.safebrowsing.malware.enabled": false,
  "browser.safebrowsing.phishing.enabled": false,
  "network.captive-portal-service.enabled": false,
  "network.connectivity-service.enabled": false,
};

function userJs() {
  return Object.entries(PREFERENCES)
    .map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});\n`)
    .join("");
}

// Starts Firefox on the profile; {child, port} or {unavailable}.
async function startFirefox(executable, profileDir) {
  mkdirSync(profileDir, { recursive: true });
  writeFileSync(join(profileDir, "user.js"), userJs());
  const portFile = join(profileDir, "MarionetteActivePort");
  rmSync(portFile, { force: true });
  const args = ["--marionette", "--headless", "--no-remote", "--profile", profileDir];
  // Its own output would mix with the driver's answers on stdout.
  const child = spawn(executable, args, {
    stdio: ["ignore", "ignore", "pipe"],
    env: { ...process.env, MOZ_CRASHREPORTER_DISABLE: "1" },
  });
  let said = "";
  child.stderr.on("data", (bytes) => {
    said = (said + bytes.toString()).slice(-2000);
  });
  let ended = null;
  child.on("error", (error) => (ended = firstLine(error)));
  child.on("exit", (code, signal) => (ended = `it ended (${signal || code})`));
  const deadline = Date.now() + START_LIMIT_MS;
  while (!ended && Date.now() < deadline) {
    const port = existsSync(portFile) ? Number(readFileSync(portFile, "utf8")) : 0;
    if (port > 0) return { child, port };
    await sleep(50);
  }
  child.kill("SIGKILL");
  const lastWords = said.trim().split("\n").pop() || "";
  return { unavailable: `${ended || "no Marionette port in time"} ${lastWords}`.trim() };
}

async function openSession(port) {
  const marionette = await Marionette.connect(port);
  await marionette.command("WebDriver:NewSession", {});
  await marionette.command("WebDriver:SetTimeouts", {
    script: REQUEST_LIMIT_MS,
    pageLoad: REQUEST_LIMIT_MS,
  });
  return marionette;
}

// Quits through Marionette and waits for the process; one that lingers is killed.
async function quit(child, marionette) {
  const exited = new Promise((done) => {
    if (child.exitCode !== null || child.signalCode !== null) done();
    else child.once("exit", done);
  });
  if (marionette) {
    marionette.command("Marionette:Quit").catch(() => {});
  } else {
    child.kill("SIGTERM");
  }
  await Promise.race([exited, sleep(QUIT_LIMIT_MS)]);
  child.kill("SIGKILL");
  if (marionette) marionette.close();
}

// {browser, extensionId}, {unavailable} or {error, close}.
export async function launchFirefox(extensionDir, profileDir) {
  const executable = process.env.PARLO_FIREFOX || "/usr/bin/firefox-esr";
  const cannotStart = (why) => ({ unavailable: `Firefox (${executable}) cannot start: ${why}` });
  const started = await startFirefox(executable, profileDir);
  if (!started.child) return cannotStart(started.unavailable);
  const { child } = started;
  // A driver that ends any other way takes its browser along.
  process.on("exit", () => child.kill("SIGKILL"));
  let marionette;
  try {
    marionette = await openSession(started.port);
  } catch (error) {
    await quit(child, null);
    return cannotStart(firstLine(error));
  }
  const close = () => quit(child, marionette);
  try {
    const installed = await marionette.command("Addon:Install", {
      path: extensionDir,
      temporary: true,
    });
    const browser = {
      goto: async (url) => {
        await marionette.command("WebDriver:Navigate", { url });
        return (await marionette.command("WebDriver:GetCurrentURL")).value;
      },
      // Marionette runs a function body; its promise is awaited.
      evaluate: async (expression) =>
        (await marionette.command("WebDriver:ExecuteScript", {
          script: `return (${expression}\n);`,
          args: [],
        })).value,
      close,
    };
    return { browser, extensionId: installed.value };
  } catch (error) {
    return { error: `the extension did not start: ${firstLine(error)}`, close };
  }
}
