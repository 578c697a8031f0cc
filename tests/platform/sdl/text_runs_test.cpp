// Which font draws which part of a text: a run per script, the digits, spaces and punctuation
// with the letters around them, and whatever a font lacks left to the main font.
#include "platform/sdl/text_runs.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace snack {
namespace {

using S = TextScript;

// As the Noto fonts are: every letter of their script, digits and common punctuation.
bool notoLike(TextScript, char32_t) { return true; }

TEST(TextRuns, RunsFollowTheLettersAndTheirNeighbours) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<TextRun> runs;
  };
  const std::string snack = "Snack Cart: ";  // 12 bytes
  const Case cases[] = {
      {"Latin alone", "Reward in 15 s", {{0, 14, S::Latin}}},
      {"digits before the first letter take its script", "15 सेकंड", {{0, 18, S::Devanagari}}},
      {"a colon and a space stay with the word before them", snack + "हिन्दी",
       {{0, 12, S::Latin}, {12, 30, S::Devanagari}}},
      {"a bracket goes with the letter before it", "हिन्दी (Hindi)",
       {{0, 20, S::Devanagari}, {20, 26, S::Latin}}},
      {"the danda ends a Bengali sentence in Bengali", "বাংলা।", {{0, 18, S::Bengali}}},
      {"two Indic scripts side by side", "क ক", {{0, 4, S::Devanagari}, {4, 7, S::Bengali}}},
      {"a joiner stays inside its word", "क्\u200Dष", {{0, 12, S::Devanagari}}},
      {"no letters at all: the main font", "15 - 3 = 12", {{0, 11, S::Latin}}},
      {"an accent after a Latin letter", "Ae\u0301", {{0, 4, S::Latin}}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(textRuns(c.text, notoLike), c.runs);
  }
}

TEST(TextRuns, WhatAFontLacksGoesToTheMainFont) {
  // A Devanagari font without '!' and an ellipsis; and no Bengali font at all.
  auto provides = [](TextScript s, char32_t c) { return s == S::Devanagari && c != '!' && c != 0x2026; };
  EXPECT_EQ(textRuns("नमस्ते!", provides), (std::vector<TextRun>{{0, 18, S::Devanagari}, {18, 19, S::Latin}}));
  EXPECT_EQ(textRuns("বাংলা", provides), (std::vector<TextRun>{{0, 15, S::Latin}}));
  EXPECT_EQ(textRuns("नमस्ते\u2026", provides), (std::vector<TextRun>{{0, 18, S::Devanagari}, {18, 21, S::Latin}}));
}

TEST(TextRuns, ALineBreakStaysInItsRunWithoutAskingAFont) {
  // No font draws a line break: the font library lays it out.
  std::vector<char32_t> asked;
  auto provides = [&](TextScript, char32_t c) {
    asked.push_back(c);
    return c >= 0x20;
  };
  EXPECT_EQ(textRuns("क\nख", provides), (std::vector<TextRun>{{0, 7, S::Devanagari}}));
  EXPECT_EQ(std::count(asked.begin(), asked.end(), U'\n'), 0);
}

TEST(TextRuns, ANeutralTheMainFontLacksGoesToAFontThatHasIt) {
  // As the fonts are: the main font without the danda, the Indic fonts without Latin letters.
  auto provides = [](TextScript s, char32_t c) {
    if (s == S::Latin) return c != 0x964;
    return c < 0x80 ? !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) : true;
  };
  // A placeholder's word, then the danda ending the sentence and the next one's space.
  const std::string text = "{message}। फिर";
  EXPECT_EQ(textRuns(text, provides), (std::vector<TextRun>{{0, 9, S::Latin}, {9, 22, S::Devanagari}}));
  // No Indic letter at all: the danda still finds a font that has it.
  EXPECT_EQ(textRuns("OK।", provides), (std::vector<TextRun>{{0, 2, S::Latin}, {2, 5, S::Devanagari}}));
}

TEST(TextRuns, BytesThatAreNoUtf8GoToTheMainFontOneEach) {
  EXPECT_EQ(textRuns("क\xFF\xFEक", notoLike),
            (std::vector<TextRun>{{0, 3, S::Devanagari}, {3, 5, S::Latin}, {5, 8, S::Devanagari}}));
  // A character cut short at the end.
  EXPECT_EQ(textRuns("क\xE0\xA4", notoLike), (std::vector<TextRun>{{0, 3, S::Devanagari}, {3, 5, S::Latin}}));
}

TEST(TextRuns, OnlyTextsWithIndicLettersNeedMoreThanTheMainFont) {
  EXPECT_TRUE(onlyMainScript("Überspringen"));
  EXPECT_TRUE(onlyMainScript("« Récompense » dans 15 s …"));
  EXPECT_TRUE(onlyMainScript("\xE0"));           // a lead byte alone is no letter
  EXPECT_FALSE(onlyMainScript("\xE0\xA5\xA4"));  // the danda: a font that has it is looked for
  EXPECT_FALSE(onlyMainScript("Snack Cart: हिन्दी"));
  EXPECT_FALSE(onlyMainScript("বাংলা"));
  EXPECT_FALSE(onlyMainScript("\xEA\xA3\xB2"));  // Devanagari Extended
}

}  // namespace
}  // namespace snack
