// The extension's own rules, without a browser: which page addresses may reach the client,
// and that the ids of the extension and of the host manifests agree.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import vm from "node:vm";

const source = new URL("../../", import.meta.url);
const read = (path) => readFileSync(new URL(path, source), "utf8");
const readJson = (path) => JSON.parse(read(path));

function sitePageRule() {
  const context = { URL };
  vm.runInNewContext(`${read("control/extension/site-page.js")}
    this.isSitePage = isSitePage; this.SITE_DOMAIN = SITE_DOMAIN;`, context);
  return context;
}

test("only http and https pages of the site's domain and its subdomains reach the client", () => {
  const { isSitePage } = sitePageRule();
  const table = [
    ["https://www.veloria.com/member/1", true],
    ["http://veloria.com/", true],
    ["http://m.veloria.com:8080/share?x=1", true],
    ["HTTPS://WWW.VELORIA.COM/", true],
    ["https://a.b.veloria.com/", true],
    ["https://veloria.com.evil.org/", false],
    ["https://evilveloria.com/", false],
    ["https://www.veloria.co/", false],
    ["https://www.veloria.com.cn/", false],
    ["https://www.veloria.com./", false],
    ["https://www.veloria.com@evil.org/", false],
    ["https://user@www.veloria.com/", false],
    ["https://user:pw@www.veloria.com/", false],
    ["ftp://www.veloria.com/", false],
    ["file:///www.veloria.com/index.html", false],
    ["wss://www.veloria.com/", false],
    ["chrome-extension://djfbamiojpibmfbbaghenaidcnbimano/www.veloria.com", false],
    ["javascript:alert('www.veloria.com')", false],
    ["", false],
    ["www.veloria.com", false],
  ];
  for (const [address, expected] of table) {
    assert.equal(isSitePage(address), expected, address);
  }
});

test("the extension's domain is the one the programs are built with", () => {
  const suffix = read("common/Hosts.h").match(/SITE_DOMAIN_SUFFIX = "([^"]+)"/)[1];
  assert.equal("." + sitePageRule().SITE_DOMAIN, suffix);
});

test("the host manifests let in exactly the extension's ids", () => {
  const manifest = readJson("control/extension/manifest.json");
  // Chromium derives an unpacked extension's id from its public key.
  const hash = createHash("sha256").update(Buffer.from(manifest.key, "base64")).digest("hex");
  const id = [...hash.slice(0, 32)].map((digit) => "abcdefghijklmnop"[parseInt(digit, 16)]);
  assert.deepEqual(readJson("control/parlo-host.json").allowed_origins, [
    `chrome-extension://${id.join("")}/`,
  ]);
  assert.deepEqual(readJson("control/parlo-host-firefox.json").allowed_extensions, [
    manifest.browser_specific_settings.gecko.id,
  ]);
});
