// The parents' corner in a page: Debian's Chromium, headless, with touch events. A grown-up
// passes the gate from the main menu, sets every choice with the corner's buttons (music and
// sound-effects volume, the play-time reminder, the language); after a reload each is still
// what was set: the page and the game's gate speak the language chosen, and one more step of
// each control moves on from the value set, not from the default.
//
//   node corner_test.mjs SITE_DIR
import { answerGate, driveGame, kScreen, launchChromium, serve, testChecks, toScreen, withArguments } from "./page_kit.mjs";

const site = process.argv[2];
if (!site) {
  console.error("usage: node corner_test.mjs SITE_DIR");
  process.exit(2);
}

// Where the controls stand (assets/scenes/MainMenu.json, parts/corner.json), world units.
const at = {
  CornerButton: [2.05, 4.25],
  MusicDown: [-1.9, 1.88], MusicUp: [1.9, 1.88],
  SoundsDown: [-1.9, 0.48], SoundsUp: [1.9, 0.48],
  LimitDown: [-1.9, -0.92], LimitUp: [1.9, -0.92],
  LanguagePrev: [-1.9, -2.32], LanguageNext: [1.9, -2.32],
};
const kKeys = ["musicVolume", "soundVolume", "playLimit", "language"];

const { check, run } = testChecks("corner test");

async function main() {
  const { server, url } = await serve(site);
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ viewport: kScreen, isMobile: true, hasTouch: true, locale: "en-US" });
    await withArguments(context, ["--trace", "gate"]);
    const game = await driveGame(context);
    const { page, line } = game;
    async function tap(name, times = 1) {
      for (let i = 0; i < times; i++) await game.tapAt(toScreen(at[name]));
    }
    const stored = () => page.evaluate((keys) => Object.fromEntries(keys.map((k) => [k, window.localStorage.getItem(`snackcart.${k}`)])), kKeys);
    // What the storage holds once the game has written it (at the end of the frame of a change).
    const storedAs = async (want) => {
      await page.waitForFunction((want) => Object.entries(want).every(([k, v]) => window.localStorage.getItem(`snackcart.${k}`) === v),
        want, { timeout: 5000 }).catch(() => {});
      return stored();
    };
    // Into the corner through the gate, as a grown-up reading `lang`.
    async function intoCorner(from, lang) {
      await game.play(1.0);
      await tap("CornerButton");
      const { question, product } = await answerGate(game, from, lang);
      check(product >= 10, `the corner's gate asks in ${lang}: "${question}"`);
      return line(/\] parents' corner$/, from, "the corner opens once the gate is passed");
    }

    await page.goto(url);
    let mark = await line(/# load MainMenu$/, 0, "the main menu");
    const before = await stored();
    check(kKeys.every((k) => before[k] === null), `a fresh storage holds none of the choices (${JSON.stringify(before)})`);
    mark = await intoCorner(mark, "en");
    // Music 100 -> 25, sound effects 100 -> off, the reminder off -> 20 minutes, the language
    // the browser's -> the sixth of the list (Hindi).
    await tap("MusicDown", 3);
    await tap("SoundsDown", 5);  // one more than it takes: it stays off
    await tap("LimitUp", 2);
    await tap("LanguageNext", 6);
    const set = { musicVolume: "25", soundVolume: "0", playLimit: "20", language: "6" };
    const afterSet = await storedAs(set);
    check(JSON.stringify(afterSet) === JSON.stringify(set), `the corner's buttons set each choice: ${JSON.stringify(afterSet)}`);

    // A reload: the page and the game start from what was stored.
    const reloadAt = game.lines.length;
    await game.reload();
    mark = await line(/# load MainMenu$/, reloadAt, "the main menu after the reload");
    const lang = await page.evaluate(() => document.documentElement.lang);
    check(lang === "hi", `after the reload the page speaks the language chosen (<html lang="${lang}">)`);
    mark = await intoCorner(mark, "hi");
    // One step up (back for the language) from each value set: 25 -> 50, off -> 25, 20 -> 30 minutes, Hindi -> Portuguese.
    await tap("MusicUp");
    await tap("SoundsUp");
    await tap("LimitUp");
    await tap("LanguagePrev");
    const stepped = { musicVolume: "50", soundVolume: "25", playLimit: "30", language: "5" };
    const afterStep = await storedAs(stepped);
    check(JSON.stringify(afterStep) === JSON.stringify(stepped),
      `after the reload each choice held: one more step moves on from it (${JSON.stringify(afterStep)})`);
    const errors = game.lines.filter((l) => /\] error: |pageerror|Aborted/.test(l));
    check(errors.length === 0, `no error lines${errors.length ? ": " + errors.join(" | ") : ""}`);
    await context.close();
  } finally {
    await browser.close();
    server.kill();
  }
}

run(main);
