// What the browser test and the app test share: a page's console lines and waits on them,
// its frames, a finger on it, and the command line a page of the game is started with.
import { execFileSync } from "node:child_process";

// Generous: a CI machine has two cores and draws WebGL in software.
export const kStepTimeoutMs = 60000;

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
