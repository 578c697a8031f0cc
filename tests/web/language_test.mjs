// The page in the parent's language: Debian's Chromium, headless, with the browser's preferred
// language set as a phone's would be. The page's title, its <html lang> and its messages come
// from the game's language tables, in the language the game itself picks (the parents' stored
// choice, else the browser's languages, else English), drawn in a font that has the letters;
// and the game speaks it too: the grown-ups' gate asks in that language, and a grown-up who
// reads the number words and types the product on the keypad opens the privacy page.
//
//   node language_test.mjs SITE_DIR TEXTS_DIR
// TEXTS_DIR is the game's assets/texts (the tables the page was built from).
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { answerGate, driveGame, kScreen, kStepTimeoutMs, launchChromium, serve, testChecks, toScreen, withArguments } from "./page_kit.mjs";

const [site, textsDir] = process.argv.slice(2);
if (!site || !textsDir) {
  console.error("usage: node language_test.mjs SITE_DIR TEXTS_DIR");
  process.exit(2);
}
const table = (code) => JSON.parse(readFileSync(join(textsDir, `${code}.json`), "utf8")).texts;

// Where the main menu's privacy control stands (assets/scenes/MainMenu.json), world units.
const kPrivacy = [1.9, -4.0];

// Browsers as parents have them: the preferred language, the parents' choice stored or not,
// and what the page and the game should speak; `gate` plays the game to its gate.
const kCases = [
  { locale: "hi-IN", stored: null, speaks: "hi", font: /Noto Sans Devanagari/, gate: true },
  { locale: "de-DE", stored: null, speaks: "de", gate: true },
  { locale: "de-DE", stored: "7", speaks: "bn", font: /Noto Sans Bengali/ },  // the parents chose Bengali
  { locale: "de-DE", stored: "9", speaks: "de" },  // no such choice: the browser's language
  { locale: "ja-JP", stored: null, speaks: "en" },  // no table: English
];

// The fonts of the page's messages (web/index.html): DejaVu for Latin, Noto for the others.
const kPageFonts = /^(DejaVu Sans|Noto Sans Devanagari|Noto Sans Bengali) \(/;

const { check, run } = testChecks("language test");

// What the page shows without WebAssembly, in a browser of `locale` with the choice `stored`:
// its title, its language, the message and the fonts that drew it.
async function withoutWebAssembly(browser, url, { locale, stored }) {
  const context = await browser.newContext({ viewport: kScreen, locale });
  try {
    const page = await context.newPage();
    await page.addInitScript((stored) => {
      delete window.WebAssembly;
      if (stored !== null) window.localStorage.setItem("snackcart.language", stored);
    }, stored);
    await page.goto(url);
    const message = await page.locator("#text").textContent({ timeout: kStepTimeoutMs });
    const [title, lang] = await page.evaluate(() => [document.title, document.documentElement.lang]);
    // The fonts that drew the message, as the browser reports them (the web fonts awaited).
    await page.evaluate(() => document.fonts.ready);
    const cdp = await context.newCDPSession(page);
    await cdp.send("DOM.enable");
    await cdp.send("CSS.enable");
    const { root } = await cdp.send("DOM.getDocument");
    const { nodeId } = await cdp.send("DOM.querySelector", { nodeId: root.nodeId, selector: "#text" });
    const { fonts } = await cdp.send("CSS.getPlatformFontsForNode", { nodeId });
    return { message, title, lang, fonts: fonts.map((f) => `${f.familyName} (${f.glyphCount})`) };
  } finally {
    await context.close();
  }
}

// The game in a browser of `locale`: its gate's question read from the trace, answered on the
// keypad; the privacy page opening in a new tab.
async function atTheGate(browser, url, { locale, speaks }) {
  const context = await browser.newContext({ viewport: kScreen, isMobile: true, hasTouch: true, locale });
  try {
    await withArguments(context, ["--trace", "gate"]);
    // The privacy page is not fetched from the network: any address off this machine answers here.
    await context.route((u) => u.hostname !== "127.0.0.1", (route) => route.fulfill({ body: "privacy page" }));
    const game = await driveGame(context);
    await game.page.goto(url);
    let mark = await game.line(/# load MainMenu$/, 0, `the main menu (${locale})`);
    const [title, lang] = await game.page.evaluate(() => [document.title, document.documentElement.lang]);
    check(title === table(speaks)["web.title"] && lang === speaks,
      `a ${locale} browser: the running page's title "${title}", <html lang="${lang}">`);
    await game.play(1.0);
    await game.tapAt(toScreen(kPrivacy));
    const opened = context.waitForEvent("page", { timeout: kStepTimeoutMs });
    const { question, product } = await answerGate(game, mark, speaks);
    check(product >= 10, `the gate asks in ${speaks}: "${question}" (${product})`);
    const tab = await opened;
    await tab.waitForLoadState("domcontentloaded");
    check(/privacy page/.test(await tab.content()),
      `typing ${product} on the keypad passes the gate: the privacy page opens in a new tab (${tab.url()})`);
    // A font the page's data lacks would be a warning (its letters drawn as boxes).
    const errors = game.lines.filter((l) => /\] (error|warning): |pageerror|Aborted/.test(l));
    check(errors.length === 0, `no error or warning lines (${locale})${errors.length ? ": " + errors.join(" | ") : ""}`);
  } finally {
    await context.close();
  }
}

async function main() {
  const { server, url } = await serve(site);
  const browser = await launchChromium();
  try {
    for (const c of kCases) {
      const seen = await withoutWebAssembly(browser, url, c);
      const words = table(c.speaks);
      const choice = c.stored === null ? "no choice stored" : `choice ${c.stored} stored`;
      check(seen.message === words["web.noWasm"] && seen.title === words["web.title"] && seen.lang === c.speaks,
        `a ${c.locale} browser, ${choice}: the page speaks ${seen.lang}: "${seen.message}"`);
      // Its letters in the fonts of the page's stack, none left to whatever else the system has.
      if (c.font)
        check(seen.fonts.some((f) => c.font.test(f)) && seen.fonts.every((f) => kPageFonts.test(f)),
          `its message is drawn with ${c.font.source} (fonts used: ${seen.fonts.join(", ")})`);
    }
    {
      // The page's own copies of the fonts, for a phone without them: each @font-face source
      // that is a file of the site loads as a font.
      const context = await browser.newContext({ viewport: kScreen });
      const page = await context.newPage();
      await page.addInitScript(() => { delete window.WebAssembly; });
      await page.goto(url);
      const loaded = await page.evaluate(() => Promise.all([...document.styleSheets].flatMap((sheet) => [...sheet.cssRules])
        .filter((r) => r instanceof CSSFontFaceRule)
        .map((r) => {
          const file = /url\("?([^")]+)"?\)/.exec(r.style.getPropertyValue("src"))[1];
          return new FontFace("copy", `url(${file})`).load().then((f) => `${file} ${f.status}`, () => `${file} failed`);
        })));
      check(loaded.length === 2 && loaded.every((l) => / loaded$/.test(l)), `the page serves its fonts: ${loaded.join(", ")}`);
      await context.close();
    }
    for (const c of kCases) if (c.gate) await atTheGate(browser, url, c);
  } finally {
    await browser.close();
    server.kill();
  }
}

run(main);
