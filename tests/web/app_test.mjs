// The page as an app a parent installs: Debian's Chromium, headless, on the site served as a
// static host serves it (tools/web_serve: the pre-compressed copies). Checks the manifest, the
// service worker controlling the page, the game starting and station 1 playing with the network
// cut, a new build taking over on a later visit (a broken one never), the game standing still
// while the page is hidden, and the compressed download.
//
//   node app_test.mjs SITE_DIR
import { spawn } from "node:child_process";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { findChromium, fingerOn, framesOf, kStepTimeoutMs, testChecks, watchConsole } from "./page_kit.mjs";

const site = process.argv[2];
if (!site) {
  console.error("usage: node app_test.mjs SITE_DIR");
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const server = process.env.SNACK_WEB_SERVE || join(here, "web_serve.py");

const kMaxCompressedBytes = 2.5e6;
const kScreen = { width: 390, height: 844 };

const { check, run } = testChecks("app test");

function serve(dir) {
  return new Promise((resolve, reject) => {
    const s = spawn("python3", ["-u", server, dir, "0"], { stdio: ["ignore", "pipe", "pipe"] });
    let out = "";
    s.stdout.on("data", (d) => {
      out += d;
      const m = /port (\d+)/.exec(out);
      if (m) resolve({ server: s, url: `http://127.0.0.1:${m[1]}/` });
    });
    s.on("exit", (code) => reject(new Error(`web_serve ended (${code}): ${out}`)));
  });
}

// One visit: a page, its console lines, waits on them and on game time, a touch tap in world units.
async function visit(context, url) {
  const page = await context.newPage();
  const console_ = watchConsole(page);
  const lines = console_.lines;
  const line = (re, what, from = 0) => console_.line(re, from, what);
  const gameTime = () => page.evaluate(() => window.snackStats.time);
  const frames = framesOf(page);
  // World units to CSS pixels: the 9:16 design area as large as fits, the stage centred.
  function toScreen([x, y]) {
    const { width: w, height: h } = kScreen;
    const ppu = Math.min(w / 5.625, h / 10);
    const vw = Math.min(w, Math.floor(7.6 * ppu + 1e-3)), vh = Math.min(h, Math.floor(13.4 * ppu + 1e-3));
    return { x: Math.floor((w - vw) / 2) + vw / 2 + x * ppu, y: Math.floor((h - vh) / 2) + vh / 2 - y * ppu };
  }
  const touch = await fingerOn(context, page);
  async function drag(from, to, seconds) {
    const a = toScreen(from), b = toScreen(to);
    await touch("touchStart", a);
    await frames(2);
    const steps = Math.round(seconds * 60);
    for (let i = 1; i <= steps; i++) {
      await touch("touchMove", { x: a.x + ((b.x - a.x) * i) / steps, y: a.y + ((b.y - a.y) * i) / steps });
      await frames(1);
    }
    await frames(2);
    await touch("touchEnd");
  }
  async function tap(p) {
    await touch("touchStart", toScreen(p));
    await frames(3);
    await touch("touchEnd");
    await frames(2);
  }
  await page.goto(url);
  return { page, lines, line, gameTime, frames, drag, tap };
}

// Play, the loading screen, station 1, and the jug poured into the bowl: the game plays.
async function playStation1(v, what) {
  await v.line(/# load MainMenu$/, `${what}: the main menu`);
  await v.tap([0, -2.5]);  // Play
  const s1 = await v.line(/# load Scene1$/, `${what}: station 1`);
  const t = await v.gameTime();
  await v.page.waitForFunction((t) => window.snackStats.time >= t, t + 1, { timeout: kStepTimeoutMs, polling: "raf" });
  await v.drag([2.0, 1.8], [0.8, -1.8], 0.8);  // the water jug onto the bowl
  await v.line(/\] in bowl$/, `${what}: the jug poured`, s1);
}

const cacheNames = (page) => page.evaluate(() => caches.keys());

async function main() {
  // The site is served from a copy, so a new build can be put in its place.
  const copy = mkdtempSync(join(tmpdir(), "snack-app-"));
  cpSync(site, copy, { recursive: true });
  const { server: host, url } = await serve(copy);
  const root = process.getuid?.() === 0;
  const browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    chromiumSandbox: !root,
    args: ["--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--no-first-run"],
  });
  try {
    const context = await browser.newContext({ viewport: kScreen, isMobile: true, hasTouch: true });

    // --- the first visit: what an app needs, and the download ---
    // What the page itself fetched over the network, as sent (compressed): not what the
    // worker fetched again to store, nor what it answered from its store.
    let transferred = 0;
    const counting = [];
    context.on("response", (r) => {
      if (r.fromServiceWorker() || r.request().serviceWorker()) return;
      counting.push(r.request().sizes().then((s) => { transferred += s.responseBodySize + s.responseHeadersSize; }, () => {}));
    });
    const first = await visit(context, url);
    await first.line(/# load MainMenu$/, "the first visit");
    const manifest = await first.page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      const m = await (await fetch(link.href)).json();
      const icons = [];
      for (const i of m.icons || []) {
        const r = await fetch(new URL(i.src, link.href));
        icons.push({ ...i, ok: r.ok, type: r.headers.get("content-type") });
      }
      return { m, icons };
    });
    const has = (size, purpose) => manifest.icons.some((i) => i.sizes === size && (i.purpose || "any").includes(purpose) && i.ok);
    check(manifest.m.name === "Snack Cart" && manifest.m.short_name && manifest.m.start_url &&
          ["fullscreen", "standalone"].includes(manifest.m.display) && manifest.m.orientation === "portrait" &&
          /^#[0-9a-f]{6}$/.test(manifest.m.theme_color) && /^#[0-9a-f]{6}$/.test(manifest.m.background_color) &&
          has("192x192", "any") && has("512x512", "any") && has("512x512", "maskable") &&
          manifest.icons.every((i) => i.ok && /^image\//.test(i.type)),
      `the manifest names the app, portrait and ${manifest.m.display}, with icons of 192 and 512 px and a maskable one`);
    await first.page.evaluate(() => navigator.serviceWorker.ready);
    await Promise.all(counting);
    check(transferred <= kMaxCompressedBytes,
      `compressed download ${(transferred / 1e6).toFixed(2)} MB on the first visit (budget ${(kMaxCompressedBytes / 1e6).toFixed(2)} MB)`);
    const stored = await cacheNames(first.page);
    check(stored.length === 1 && stored[0].startsWith("snackcart-"), `the build's files stored under one cache (${stored.join(", ")})`);

    // --- offline ---
    await first.page.close();
    const again = await visit(context, url);
    await again.line(/# load MainMenu$/, "the second visit");
    check(await again.page.evaluate(() => navigator.serviceWorker.controller !== null),
      "the service worker controls the page from the second visit on");
    await again.page.close();
    await context.setOffline(true);
    const offline = await visit(context, url);
    await playStation1(offline, "offline");
    check(true, "with the network cut the game starts and station 1 plays");

    // --- hidden and shown ---
    const hideTo = (hidden) => offline.page.evaluate((hidden) => {
      Object.defineProperty(document, "hidden", { value: hidden, configurable: true });
      Object.defineProperty(document, "visibilityState", { value: hidden ? "hidden" : "visible", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    await offline.frames(5);
    await hideTo(true);
    await offline.frames(3);
    const t0 = await offline.gameTime();
    await offline.frames(60);
    const t1 = await offline.gameTime();
    await hideTo(false);
    await offline.frames(30);
    const t2 = await offline.gameTime();
    check(t1 === t0 && t2 > t1, `hidden, the game stands still (${t0.toFixed(3)} -> ${t1.toFixed(3)} s over 60 frames); shown, it goes on (${t2.toFixed(3)} s)`);
    await offline.page.close();
    await context.setOffline(false);

    // --- a new build ---
    const oldCache = stored[0];
    const sw = readFileSync(join(copy, "sw.js"), "utf8");
    const build = /const BUILD = "([^"]+)"/.exec(sw)[1];
    // A broken one first: a file it lists is missing, so it never takes over.
    writeFileSync(join(copy, "sw.js"), sw.replace(build, "broken").replace('"./", ', '"./", "missing.bin", '));
    rmSync(join(copy, "sw.js.gz"), { force: true });
    rmSync(join(copy, "sw.js.br"), { force: true });
    let v = await visit(context, url);
    await v.line(/# load MainMenu$/, "a visit with a broken update published");
    await v.page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      await r.update().catch(() => {});
    });
    await v.page.waitForTimeout(500);
    const afterBroken = await cacheNames(v.page);
    check(afterBroken.join() === oldCache, `a broken update leaves the old build in place, playing (${afterBroken.join(", ")})`);
    await v.page.close();
    // Then a good one, with a page of its own to show it.
    writeFileSync(join(copy, "index.html"), readFileSync(join(copy, "index.html"), "utf8").replace("<title>", "<!-- new build --><title>"));
    rmSync(join(copy, "index.html.gz"), { force: true });
    rmSync(join(copy, "index.html.br"), { force: true });
    writeFileSync(join(copy, "sw.js"), sw.replace(build, "next"));
    v = await visit(context, url);
    await v.line(/# load MainMenu$/, "the visit that finds the new build");
    await v.page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      await r.update();
      const worker = r.installing || r.waiting;
      if (worker && worker.state !== "installed" && worker.state !== "activated")
        await new Promise((done) => worker.addEventListener("statechange", () => worker.state === "installed" && done()));
    });
    await v.page.close();
    v = await visit(context, url);
    await v.line(/# load MainMenu$/, "the next visit");
    const fresh = await v.page.evaluate(() => document.documentElement.innerHTML.includes("<!-- new build -->"));
    const now = await cacheNames(v.page);
    check(fresh && now.join() === "snackcart-next", `the next visit plays the new build, the old cache gone (${now.join(", ")})`);
    await v.page.close();
  } catch (e) {
    check(false, e.message);
  } finally {
    await browser.close();
    host.kill();
    rmSync(copy, { recursive: true, force: true });
  }
}

run(main);
