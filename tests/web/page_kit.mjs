// What the web tests share: their checks, the browser, a page's console lines and waits on
// them, its frames, a finger on it, a game page driven by them, where world units fall on the
// screen, the gate answered, a plain server of the site, and the command line a page of the
// game is started with.
import { execFileSync, spawn } from "node:child_process";
import { chromium } from "playwright-core";

// Generous: a CI machine has two cores and draws WebGL in software.
export const kStepTimeoutMs = 60000;
// A phone held upright.
export const kScreen = { width: 390, height: 844 };

// The camera (Camera::viewRectFor): the 9:16 design area (5.625 x 10 units) as large as fits,
// the view growing with the screen up to the stage (7.6 x 13.4 units) and no further; the
// stage is centred, a frame around it. Pixels are CSS pixels here.
export function viewOf({ width: w, height: h }) {
  const ppu = Math.min(w / 5.625, h / 10);
  const vw = Math.min(w, Math.floor(7.6 * ppu + 1e-3)), vh = Math.min(h, Math.floor(13.4 * ppu + 1e-3));
  return { ppu, x: Math.floor((w - vw) / 2), y: Math.floor((h - vh) / 2), w: vw, h: vh };
}
export function toScreen([x, y], screen = kScreen) {
  const v = viewOf(screen);
  return { x: v.x + v.w / 2 + x * v.ppu, y: v.y + v.h / 2 - y * v.ppu };
}

// The page's console lines as they come, and a wait for one matching `re` among those from
// index `from` on (its index; an error naming `what` and the last lines after `timeout` ms).
export function watchConsole(page, verbose = false) {
  const lines = [];
  page.on("console", (m) => {
    lines.push(m.text());
    if (verbose) console.log(`  console: ${m.text()}`);
  });
  page.on("pageerror", (e) => lines.push(`pageerror: ${e.message}`));
  async function line(re, from, what, timeout = kStepTimeoutMs) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const i = lines.findIndex((l, k) => k >= from && re.test(l));
      if (i >= 0) return i;
      if (Date.now() > deadline) throw new Error(`no console line ${re} (${what}); last lines:\n  ${lines.slice(-15).join("\n  ")}`);
      await page.waitForTimeout(20);
    }
  }
  return { lines, line };
}

// Waits for `n` of the page's animation frames.
export const framesOf = (page) => (n) => page.evaluate((n) => new Promise((done) => {
  const next = (k) => (k <= 0 ? done() : requestAnimationFrame(() => next(k - 1)));
  next(n);
}), n);

// One finger's touch events on the page, in CSS pixels ("touchStart", "touchMove", "touchEnd").
export async function fingerOn(context, page) {
  const cdp = await context.newCDPSession(page);
  return (type, p) => cdp.send("Input.dispatchTouchEvent", {
    type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }] : [],
  });
}

// The page has no command line: every page of `context` hands the game these arguments, and
// these files (name to text) in its file system before it starts.
export function withArguments(context, args, files = {}) {
  return context.addInitScript(([args, files]) => {
    let module;
    Object.defineProperty(window, "Module", {
      configurable: true,
      get: () => module,
      set: (m) => {
        module = m;
        if (!m || typeof m !== "object") return;
        m.arguments = args;
        const made = Object.entries(files).map(([name, text]) => () => m.FS_createDataFile("/", name, text, true, false));
        if (made.length) m.preRun = made;
      },
    });
  }, [args, files]);
}

// Debian's Chromium (or $CHROMIUM).
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {}
  }
  throw new Error("no chromium on PATH (install Debian's chromium, or set CHROMIUM)");
}

// A page of the game in `context`, its console lines, and a finger's ways with it.
export async function driveGame(context) {
  const page = await context.newPage();
  const { lines, line } = watchConsole(page, !!process.env.SNACK_WEB_VERBOSE);
  if (process.env.SNACK_WEB_VERBOSE) {
    page.on("framenavigated", (f) => console.log(`  navigated: ${f.url()}`));
    page.on("requestfailed", (r) => console.log(`  request failed: ${r.url()} ${r.failure()?.errorText}`));
  }
  const gameTime = () => page.evaluate(() => window.snackStats.time);
  // Lets the game run `seconds` of its own time (frames, not the wall clock, decide).
  async function play(seconds) {
    const until = (await gameTime()) + seconds;
    await page.waitForFunction((t) => window.snackStats.time >= t, until, { timeout: kStepTimeoutMs, polling: "raf" });
  }
  const frames = framesOf(page);
  const touch = await fingerOn(context, page);
  async function tapAt(p) {
    await touch("touchStart", p);
    await frames(3);
    await touch("touchEnd");
    await frames(2);
  }
  // Headless Chromium now and then drops a reload of the running game (net::ERR_ABORTED, the
  // page stays as it was); another goes through. What counts is what the reloaded page reads.
  async function reload() {
    for (let attempt = 1; ; attempt++) {
      try {
        await page.reload();
        return;
      } catch (e) {
        if (attempt >= 3 || !/ERR_ABORTED/.test(e.message)) throw e;
        console.log(`     reload ${attempt} was dropped by the browser; again`);
        await frames(10);
      }
    }
  }
  return { page, lines, line, gameTime, play, frames, touch, tapAt, reload };
}

// The numbers two to nine as a grown-up reading the gate writes them, from the languages
// themselves (as tests/support/gate_answers.cpp has them), not from the game's tables.
const kNumberWords = {
  en: ["two", "three", "four", "five", "six", "seven", "eight", "nine"],
  de: ["zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun"],
  hi: ["दो", "तीन", "चार", "पाँच", "छह", "सात", "आठ", "नौ"],
};
// The product a gate's question in `lang` asks for, read from its words; -1 when it does not
// name two numbers.
export function productOf(question, lang) {
  const numbers = question.split(/\s+/).map((w) => w.replace(/^¿|[?।]$/g, ""))
    .map((w) => kNumberWords[lang].indexOf(w)).filter((i) => i >= 0).map((i) => i + 2);
  return numbers.length === 2 ? numbers[0] * numbers[1] : -1;
}

// Answers the grown-ups' gate of a game page (driveGame's) started with `--trace gate`, as a
// grown-up reading `lang`: the first question traced from console line `from` on, its
// product typed on the keys where the trace says each digit sits. The question and product.
export async function answerGate(game, from, lang) {
  const at = await game.line(/# gate .* \| keys/, from, "the gate asks");
  const [, question, keys] = /# gate (.*) \| keys (.*)$/.exec(game.lines[at]);
  const place = Object.fromEntries(keys.split(" ").map((k) => {
    const [, digit, x, y] = /^(\d)@(-?[\d.]+),(-?[\d.]+)$/.exec(k);
    return [digit, [Number(x), Number(y)]];
  }));
  const product = productOf(question, lang);
  if (product >= 10) for (const digit of String(product)) await game.tapAt(toScreen(place[digit]));
  return { question, product };
}

// python3 -m http.server on a port the system picks, on this machine only.
export function serve(dir) {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1"], {
      cwd: dir,
      stdio: ["ignore", "pipe", "pipe"],
    });
    let out = "";
    server.stdout.on("data", (d) => {
      out += d;
      const m = /port (\d+)/.exec(out);
      if (m) resolve({ server, url: `http://127.0.0.1:${m[1]}/` });
    });
    server.on("exit", (code) => reject(new Error(`http.server ended (${code}): ${out}`)));
  });
}

// A test's checks, each printed as it is made; run(main) ends the process: 1 when a check
// failed or main threw, naming the test.
export function testChecks(name) {
  const results = [];
  function check(ok, what) {
    results.push({ ok, what });
    console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
    return ok;
  }
  function run(main) {
    main().then(
      () => {
        const failed = results.filter((r) => !r.ok).length;
        console.log(failed ? `${name} FAILED (${failed} of ${results.length})` : `${name} passed (${results.length} checks)`);
        process.exit(failed ? 1 : 0);
      },
      (e) => {
        console.error(`${name} FAILED: ${e.message}`);
        process.exit(1);
      });
  }
  return { check, run };
}

// Debian's Chromium, headless, drawing WebGL in software; `args`: more of its switches.
export function launchChromium(args = []) {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    // Chromium refuses to start as root with its sandbox; everyone else keeps it.
    chromiumSandbox: process.getuid?.() !== 0,
    args: ["--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--no-first-run", ...args],
  });
}
