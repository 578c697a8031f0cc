// The game in a real browser: Debian's Chromium, headless, driven through its DevTools
// protocol. Loads the page, waits for the main menu, taps Play with a touch, sees the loading
// screen and station 1, drags the water jug onto the bowl with touches and sees the pour,
// then reloads and finds the music setting kept; in a landscape window, sees the stage framed
// by its backdrop, a tap in the frame answered by nothing and NEXT out of reach before its
// time; two tabs on one storage keep both their counts. Measures the budgets on the way.
//
// Then plays the whole game (--play FILE: assets/plays/whole.play) and holds every scene's
// first frame and the longest frame of it to a budget.
//
//   node browser_test.mjs SITE_DIR [--screenshot FILE] [--scale N] [--play FILE]
// --scale: device pixels per CSS pixel (default 1; phones have 2 or 3).
// Chromium is the one on PATH, or $CHROMIUM.
import { readFileSync, readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { inflateSync } from "node:zlib";
import { driveGame, kScreen, kStepTimeoutMs, launchChromium, serve, testChecks, toScreen, viewOf, withArguments } from "./page_kit.mjs";

const args = process.argv.slice(2);
const site = args[0];
const shotAt = args.indexOf("--screenshot");
const screenshot = shotAt >= 0 ? args[shotAt + 1] : null;
const scaleAt = args.indexOf("--scale");
const scale = scaleAt >= 0 ? Number(args[scaleAt + 1]) : 1;
const playAt = args.indexOf("--play");
const playFile = playAt >= 0 ? args[playAt + 1] : null;
if (!site) {
  console.error("usage: node browser_test.mjs SITE_DIR [--screenshot FILE] [--scale N]");
  process.exit(2);
}

// Budgets of the web build.
const kMaxDownloadBytes = 15 * 1024 * 1024;
const kMaxFirstFrameMs = 3000;
const kMaxFrameMs = 1000 / 60;
// No frame of a whole play may stall the page for longer than this, a scene's first included.
// The figure is the game's own work in the frame (the page times its frame function), not
// the browser's frame intervals, which a busy machine stretches: the game aims at a third of
// it (a frame's own drawing and a slice of 8 ms rasterising art ahead).
const kMaxStallMs = 50;
// The whole play is ten minutes of game time, played in real time.
const kPlayTimeoutMs = 20 * 60 * 1000;

// Where the objects stand at rest (assets/scenes/MainMenu.json, Scene1.json), world units.
const at = {
  Play: [0, -2.5],
  music: [-1.9, -4.0],
  water1: [2.0, 1.8], // the jug sits in a group moved to the right
  bowl: [0.8, -1.8],
  NoBtn: [0, -0.45], // the exit dialog's door (leave the game), once the dialog has slid in
};

// The RGBA of a pixel of a PNG screenshot (8 bits a channel, RGB or RGBA, not interlaced).
function pngPixel(png, px, py) {
  let at = 8, width = 0, channels = 4;
  const idat = [];
  while (at < png.length) {
    const len = png.readUInt32BE(at), type = png.toString("latin1", at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + len);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      channels = data[9] === 6 ? 4 : 3;
    } else if (type === "IDAT") idat.push(data);
    at += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  let prev = Buffer.alloc(stride), row = Buffer.alloc(stride);
  for (let y = 0; y <= py; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? row[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predict = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      row[i] = (line[i] + predict) & 255;
    }
    [prev, row] = [row, prev];
  }
  const o = px * channels;
  return [prev[o], prev[o + 1], prev[o + 2], channels === 4 ? prev[o + 3] : 255];
}

const { check, run } = testChecks("web test");

// The page, the game, its data and the page's own fonts (which the offline store fetches too).
function downloadBytes(dir) {
  let total = 0;
  for (const f of readdirSync(dir)) if (/\.(wasm|data|js|html)$/.test(f)) total += statSync(join(dir, f)).size;
  for (const f of readdirSync(join(dir, "fonts"))) if (/\.ttf$/.test(f)) total += statSync(join(dir, "fonts", f)).size;
  return total;
}

// The whole game played in the page by its input script, at the script's fixed frame time
// and seed 1, in a fresh storage: what every scene's first frame and the longest frame cost.
async function playWhole(url, play) {
  // A browser of its own, at the display's rate: frames let run faster than the software
  // WebGL draws them stall for the drawing to catch up.
  const fast = await launchChromium();
  try {
    const context = await fast.newContext({ viewport: kScreen, deviceScaleFactor: scale, isMobile: true, hasTouch: true });
    await withArguments(context, ["--script", "/whole.play", "--seed", "1", "--stats"], { "whole.play": play });
    const { page, lines, line } = await driveGame(context);
    const started = Date.now();
    await page.goto(url);
    // To its end, or until its game time stands still for a minute.
    let end = -1;
    for (let last = -1, still = Date.now(); end < 0;) {
      end = lines.findIndex((l) => /^stats: frames/.test(l));
      const now = await page.evaluate(() => [window.snackStats.time, document.getElementById("cover").hidden
        ? "" : document.getElementById("text").textContent]);
      if (process.env.SNACK_WEB_VERBOSE) console.log(`  whole play at ${now[0].toFixed(1)} s ${now[1]}`);
      if (now[0] !== last) [last, still] = [now[0], Date.now()];
      if (end < 0 && (Date.now() - still > 60000 || Date.now() - started > kPlayTimeoutMs))
        throw new Error(`the whole play stopped at ${now[0].toFixed(2)} s (${now[1] || "no message"}); last lines:\n  ` +
          lines.slice(-15).join("\n  "));
      if (end < 0) await page.waitForTimeout(5000);
    }
    const { opened, longest } = await page.evaluate(() => window.snackStats);
    console.log(`     whole play: ${opened.length} scenes in ${((Date.now() - started) / 1000).toFixed(0)} s; ` +
      lines.slice(end, end + 2).join("; "));
    const worst = opened.reduce((a, b) => (b.ms > a.ms ? b : a), { ms: 0 });
    console.log("     first frames (ms): " + opened.map((o) => `${o.scene} ${o.ms.toFixed(1)}`).join(", "));
    check(opened.length > 20 && worst.ms <= kMaxStallMs,
      `every scene's first frame of the whole play within ${kMaxStallMs} ms (longest ${worst.ms.toFixed(1)} ms, ` +
      `${worst.scene} at ${worst.time?.toFixed(2)} s)`);
    check(longest.ms <= kMaxStallMs,
      `the longest frame of the whole play ${longest.ms.toFixed(1)} ms at ${longest.time.toFixed(2)} s in ` +
      `${longest.scene} (budget ${kMaxStallMs} ms)`);
    // The play's own error lines are the game's, as on the desktop; a stop is not.
    const home = lines.findLastIndex((l) => /# load /.test(l));
    const stops = lines.filter((l) => /^snackcart: |pageerror|Aborted/.test(l));
    check(/# load MainMenu$/.test(lines[home]) && stops.length === 0,
      `the whole play runs to its end on the main menu${stops.length ? ": " + stops.join(" | ") : ""}`);
    await context.close();
  } finally {
    await fast.close();
  }
}

async function main() {
  const bytes = downloadBytes(site);
  check(bytes <= kMaxDownloadBytes, `download ${(bytes / 1e6).toFixed(2)} MB (budget 15 MB)`);

  const { server, url } = await serve(site);
  const browser = await launchChromium(["--autoplay-policy=document-user-activation-required"]);
  try {
    const context = await browser.newContext({ viewport: kScreen, deviceScaleFactor: scale, isMobile: true, hasTouch: true });
    const { page, lines, line, gameTime, play, frames, touch, tapAt, reload } = await driveGame(context);
    // The browser's own back (the gesture's way in), not a script's history.back().
    const backGesture = () => page.goBack({ waitUntil: "commit", timeout: kStepTimeoutMs });
    const tap = (name) => tapAt(toScreen(at[name]));
    async function drag(from, to, seconds) {
      const a = toScreen(at[from]), b = toScreen(at[to]);
      await touch("touchStart", a);
      await frames(2);
      const steps = Math.round(seconds * 60);
      for (let i = 1; i <= steps; i++) {
        const t = i / steps;
        await touch("touchMove", { x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t });
        await frames(1);
      }
      await frames(2);
      await touch("touchEnd");
    }

    // --- the first visit ---
    await page.goto(url);
    let mark = await line(/# load MainMenu$/, 0, "the main menu after the first loading screen");
    const firstFrame = await page.evaluate(() => window.snackStats.firstFrameMs);
    check(firstFrame !== null && firstFrame <= kMaxFirstFrameMs,
      `first frame ${Math.round(firstFrame)} ms after the page began (budget ${kMaxFirstFrameMs} ms)`);
    check(lines.some((l) => /# load Loading1$/.test(l)), "the loading screen came first");
    await play(1.0);
    {
      // A second into the menu, frames that changed only in places: the whole stage still shows
      // (the page's pixels are gone after each frame, so every frame must draw it all).
      const shot = await page.screenshot(screenshot ? { path: screenshot } : {});
      if (screenshot) console.log(`     screenshot ${screenshot}`);
      const v = viewOf(kScreen), dark = [];
      for (let gy = 1; gy < 10; gy++)
        for (let gx = 1; gx < 6; gx++) {
          const x = Math.round(v.x + (v.w * gx) / 6), y = Math.round(v.y + (v.h * gy) / 10);
          const c = pngPixel(shot, x, y);
          if (c[0] + c[1] + c[2] < 30) dark.push(`${x},${y}`);
        }
      check(dark.length === 0, `the idle main menu shows its whole stage${dark.length ? ": black at " + dark.join(" ") : ""}`);
    }

    const soundBefore = await page.evaluate(() => window.Module.SDL2?.audioContext?.state);
    await tap("music");
    const soundAfter = await page.evaluate(() => window.Module.SDL2?.audioContext?.state);
    check(soundBefore === "suspended" && soundAfter === "running",
      `sound waits for the first touch (before: ${soundBefore}, after: ${soundAfter})`);
    const musicLine = await line(/\] music (on|off)$/, mark, "the music control answers a tap");
    const musicAfterTap = /music (on|off)$/.exec(lines[musicLine])[1];
    check(musicAfterTap === "off", `a tap on the music control turns it ${musicAfterTap}`);

    await tap("Play");
    mark = await line(/# load Loading1$/, musicLine, "Play opens the loading screen");
    check(true, "Play (a touch) opened the loading screen");
    mark = await line(/# load Scene1$/, mark, "the loading screen opens station 1");
    check(true, "station 1 loaded");
    await play(1.0);

    const [before, startTime] = await page.evaluate(() => [window.snackStats.count, window.snackStats.time]);
    await drag("water1", "bowl", 0.8);
    const pour = await line(/\] in bowl$/, mark, "the jug poured into the bowl");
    check(pour >= 0, "dragging the water jug onto the bowl with touches pours it (\"in bowl\")");
    await play(2.0);
    const cost = await page.evaluate((before) => {
      const s = window.snackStats;
      const n = Math.min(s.count - before, s.frames.length);
      return s.frames.slice(s.frames.length - n);
    }, before);
    const rate = cost.length / ((await gameTime()) - startTime);
    console.log(`     ${rate.toFixed(0)} frames a second while it pours`);
    cost.sort((x, y) => x - y);
    const mean = cost.reduce((a, b) => a + b, 0) / cost.length;
    const p95 = cost[Math.floor(cost.length * 0.95)];
    check(mean <= kMaxFrameMs && p95 <= kMaxFrameMs,
      `a frame of station 1 while it pours: mean ${mean.toFixed(2)} ms, 95th percentile ${p95.toFixed(2)} ms, ` +
      `longest ${cost[cost.length - 1].toFixed(2)} ms over ${cost.length} frames (budget ${kMaxFrameMs.toFixed(1)} ms)`);

    // For the record (the whole play below holds it to a budget).
    const longest = await page.evaluate(() => window.snackStats.longest);
    console.log(`     longest frame so far ${longest.ms.toFixed(1)} ms, at ${longest.time.toFixed(2)} s in ${longest.scene}`);

    // The browser's back gesture and Escape are the back key: station 1 goes back to the menu.
    let from = lines.length;
    await backGesture();
    mark = await line(/# load MainMenu$/, from, "back from station 1 by the browser's back");
    check(true, "the browser's back gesture is the back key (station 1 back to the main menu)");
    await play(1.0);
    await tap("Play");
    mark = await line(/# load Scene1$/, mark, "Play again, station 1 again");
    await play(1.0);
    from = lines.length;
    await page.keyboard.press("Escape");
    await line(/# load MainMenu$/, from, "back from station 1 by Escape");
    check(true, "Escape is the back key (station 1 back to the main menu)");

    // --- a reload: the music setting is read back from the browser's storage ---
    const reloadAt = lines.length;
    await reload();
    mark = await line(/# load MainMenu$/, reloadAt, "the main menu after a reload");
    const again = await page.evaluate(() => window.snackStats.firstFrameMs);
    console.log(`     first frame after the reload ${Math.round(again)} ms`);
    await play(1.0);
    await tap("music");
    const second = await line(/\] music (on|off)$/, mark, "the music control after the reload");
    const musicAfterReload = /music (on|off)$/.exec(lines[second])[1];
    check(musicAfterReload === "on", `after a reload the music was still off (a tap turns it ${musicAfterReload})`);

    // Back on the main menu asks whether to leave; the door ends the game and the page says so.
    const backs = await page.evaluate(() => window.snackStats.backs);
    await backGesture();
    await play(1.5);
    await tap("NoBtn");
    await page.waitForFunction(() => !document.getElementById("cover").hidden, null, { timeout: kStepTimeoutMs });
    const farewell = await page.locator("#text").textContent();
    check(/Thanks for playing/.test(farewell) && (await page.evaluate(() => window.snackStats.backs)) === backs + 1,
      `the door of the exit dialog ends the game: "${farewell}"`);

    const errors = lines.filter((l) => /\] error: |pageerror|Aborted/.test(l));
    check(errors.length === 0, `no error lines${errors.length ? ": " + errors.join(" | ") : ""}`);
    await context.close();

    // Two tabs of the game on one browser's storage, both on the final screen: each counts its
    // visit in "ratecount" (an addition), and neither count is lost. The second tab opens a
    // second after the first: a tab sees another's writes only once the browser has passed
    // them between its processes (a few milliseconds), so two additions within that moment
    // are one, as the storage offers no update across tabs.
    {
      const tabs = await browser.newContext({ viewport: kScreen, isMobile: true, hasTouch: true });
      await withArguments(tabs, ["--scene", "LastScene"]);
      const a = await driveGame(tabs), b = await driveGame(tabs);
      await a.page.goto(url);
      await a.line(/# load LastScene$/, 0, "the final screen in the first tab");
      await a.play(1.0);
      await b.page.goto(url);
      await b.line(/# load LastScene$/, 0, "the final screen in the second tab");
      // The visit is counted 3 s into the screen: both tabs are on it together then.
      await Promise.all([a.play(3.5), b.play(3.5)]);
      // What the second tab wrote reaches the first when the browser has passed it on.
      await a.page.waitForFunction(() => window.localStorage.getItem("snackcart.ratecount") === "2", null,
        { timeout: 5000 }).catch(() => {});
      const stored = await a.page.evaluate(() => window.localStorage.getItem("snackcart.ratecount"));
      check(stored === "2", `two tabs on the final screen together both count their visit (ratecount ${stored})`);
      await tabs.close();
    }

    // Two fingers, as a child's hand has them: a second finger that taps and lifts mid-drag
    // does not make the jug spring back, and with a palm resting on the table another finger
    // still drags the flour.
    {
      const hands = await browser.newContext({ viewport: kScreen, isMobile: true, hasTouch: true });
      const game = await driveGame(hands);
      const cdp2 = await hands.newCDPSession(game.page);
      const points = (...ps) => ps.map((p, i) => ({ x: p.x, y: p.y, id: p.id ?? i + 1, radiusX: 4, radiusY: 4, force: 1 }));
      const send = (type, ...ps) => cdp2.send("Input.dispatchTouchEvent", { type, touchPoints: points(...ps) });
      const along = async (from, to, steps, still) => {
        for (let i = 1; i <= steps; i++) {
          const t = i / steps;
          const p = { x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t, id: from.id };
          await send("touchMove", ...(still ? [still, p] : [p]));
          await game.frames(1);
        }
      };
      await game.page.goto(url);
      let hmark = await game.line(/# load MainMenu$/, 0, "the main menu (two fingers)");
      await game.play(1.0);
      await game.tapAt(toScreen(at.Play));
      hmark = await game.line(/# load Scene1$/, hmark, "station 1 (two fingers)");
      await game.play(1.0);
      const jug = { ...toScreen(at.water1), id: 1 }, bowl = { ...toScreen(at.bowl), id: 1 };
      const mid = { x: (jug.x + bowl.x) / 2, y: (jug.y + bowl.y) / 2, id: 1 };
      await send("touchStart", jug);
      await game.frames(2);
      await along(jug, mid, 20);
      // The protocol's touchStart lists every finger down, touchEnd the ones lifting.
      const tapper = { ...toScreen([-2.2, -4.4]), id: 2 };
      await send("touchStart", mid, tapper);  // a second finger taps
      await game.frames(3);
      await send("touchEnd", tapper);  // and lifts; the first stays
      await game.frames(2);
      await along(mid, bowl, 20);
      await game.frames(2);
      await send("touchEnd");
      const poured = await game.line(/\] in bowl$/, hmark, "the jug poured with a second finger's tap on the way");
      check(poured >= 0, "a second finger tapping mid-drag does not make the jug spring back (\"in bowl\")");
      await game.play(6.0);  // the flour comes in where the jug stood
      const palm = { ...toScreen([-2.2, -4.4]), id: 3 }, flour = { ...toScreen(at.water1), id: 4 };
      await send("touchStart", palm);
      await game.frames(3);
      await send("touchStart", palm, flour);
      await game.frames(2);
      await along(flour, { ...bowl, id: 4 }, 30, palm);
      await game.frames(2);
      await send("touchEnd", { ...bowl, id: 4 });  // the finger lets go over the bowl
      await send("touchEnd", palm);
      const second = await game.line(/\] in bowl$/, poured + 1, "the flour dragged beside a resting palm");
      check(second > poured, "with a palm resting on the table, another finger drags the flour onto the bowl");
      await hands.close();
    }

    // A laptop's landscape window: the stage in the middle, a quiet frame of the scene's own
    // backdrop around it; the frame takes no touch, and NEXT waits in it, out of reach.
    {
      const wide = { width: 1280, height: 720 };
      const landscape = await browser.newContext({ viewport: wide, hasTouch: true });
      const game = await driveGame(landscape);
      const { page: lpage, lines: llines, play: lplay, tapAt: ltap } = game;
      const waitLine = (re, from, what) => game.line(re, from, `${what}, landscape`);
      await lpage.goto(url);
      let lmark = await waitLine(/# load MainMenu$/, 0, "the main menu");
      await lplay(1.0);
      const v = viewOf(wide);
      const shot = await lpage.screenshot();
      const inFrame = [pngPixel(shot, 20, 360), pngPixel(shot, v.x - 20, 60), pngPixel(shot, v.x + v.w + 20, 700)];
      const lit = (c) => c[0] + c[1] + c[2] > 60;
      check(v.x > 0 && inFrame.every(lit),
        `a landscape window shows the stage (${v.w} of ${wide.width} px) framed by the backdrop, never black: ` +
        inFrame.map((c) => `rgb(${c.slice(0, 3).join(",")})`).join(" "));
      // A tap in the frame where Play would be, were the stage wider: nothing.
      const before = llines.length;
      await ltap({ x: 30, y: toScreen(at.Play, wide).y });
      await lplay(1.0);
      check(llines.length === before, `a tap in the frame does nothing${llines.length > before ? ": " + llines.slice(before).join(" | ") : ""}`);
      await ltap(toScreen(at.Play, wide));
      lmark = await waitLine(/# load Scene1$/, lmark, "Play opens station 1 in landscape");
      await lplay(0.5);
      // Station 1's NEXT waits at x 6.5, beyond the stage: in the frame of a 16:9 window.
      const next = toScreen([6.5, -4.0], wide);
      const atNext = llines.length;
      await ltap(next);
      await lplay(3.0);
      check(next.x > v.x + v.w && !llines.slice(atNext).some((l) => /# load /.test(l)),
        `NEXT cannot be reached half a second into station 1 (a tap at ${Math.round(next.x)},${Math.round(next.y)} in the frame loads nothing)`);
      await landscape.close();
    }

    // On a slow line the page shows how far the art and sounds have come.
    const slow = await browser.newContext({ viewport: kScreen });
    const loading = await slow.newPage();
    const net = await slow.newCDPSession(loading);
    await net.send("Network.enable");
    await net.send("Network.emulateNetworkConditions", { offline: false, latency: 20, downloadThroughput: 3e6, uploadThroughput: 1e6 });
    loading.goto(url).catch(() => {});
    const part = await loading.waitForFunction(() => {
      const fill = parseFloat(document.querySelector("#bar > div")?.style.width || "0");
      return fill > 0 && fill < 100 && !document.getElementById("cover").hidden && fill;
    }, null, { timeout: kStepTimeoutMs, polling: 20 });
    check(true, `a loading bar while the data arrives (seen at ${(await part.jsonValue()).toFixed(1)}%)`);
    await slow.close();

    // A browser without WebAssembly or WebGL gets a plain message instead of a blank page.
    const lacking = [
      ["WebAssembly", () => { delete window.WebAssembly; }],
      ["WebGL", () => { HTMLCanvasElement.prototype.getContext = function () { return null; }; }],
    ];
    for (const [what, takeAway] of lacking) {
      const plain = await browser.newContext({ viewport: kScreen });
      const bare = await plain.newPage();
      await bare.addInitScript(takeAway);
      await bare.goto(url);
      const message = await bare.locator("#text").textContent({ timeout: kStepTimeoutMs });
      const started = await bare.evaluate(() => document.querySelector('script[src="snackcart.js"]') !== null);
      check(new RegExp(`cannot run Snack Cart: it (has no|cannot draw with) ${what}`).test(message) && !started,
        `without ${what} the page says so and loads nothing: "${message}"`);
      await plain.close();
    }

    if (playFile) await playWhole(url, readFileSync(playFile, "utf8"));
  } finally {
    await browser.close();
    server.kill();
  }
}

run(main);
