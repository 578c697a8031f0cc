// The language tables: every shipped table says everything English says, a broken table names
// its file and the place, a preferred-language list picks the first language with a table, a
// C locale or nothing known gives English.
#include <gtest/gtest.h>

#include <map>

#include "platform/core/errors.hpp"
#include "platform/services/texts.hpp"

namespace snack {
namespace {

Texts shipped() { return Texts::load(SNACK_SOURCE_DIR "/assets/texts"); }

TEST(Texts, EveryShippedTableSaysEveryTextInItsOwnWords) {
  Texts t = shipped();
  ASSERT_EQ(t.codes().size(), kLanguages.size());
  t.setLanguage("en");
  const std::string english = t.say("gate.question");
  for (std::string_view code : kLanguages) {
    SCOPED_TRACE(std::string(code));
    t.setLanguage(code);
    EXPECT_EQ(t.language(), code);
    EXPECT_FALSE(t.nameOf(code).empty());
    // Every table carries the placeholders the code fills in.
    EXPECT_NE(t.say("gate.question").find("{a}"), std::string::npos);
    EXPECT_NE(t.say("gate.question").find("{b}"), std::string::npos);
    EXPECT_NE(t.say("ad.reward").find("{s}"), std::string::npos);
    EXPECT_NE(t.say("corner.minutes").find("{n}"), std::string::npos);
    if (code != "en") {
      EXPECT_NE(t.say("gate.question"), english);
    }
  }
}

TEST(Texts, SayFillsItsPlaceholdersAndFallsBackToEnglishThenTheId) {
  Texts t;
  t.addTable("en", R"({"language": "English", "texts": {"a": "Reward in {s} s", "b": "only English"}})", "en.json");
  t.addTable("fr", R"({"language": "Français", "texts": {"a": "Récompense dans {s} s", "b": "seulement"}})", "fr.json");
  t.setLanguage("fr");
  EXPECT_EQ(t.say("a", {{"s", "15"}}), "Récompense dans 15 s");
  EXPECT_EQ(t.say("a", {{"x", "15"}}), "Récompense dans {s} s");  // an unknown name stays as written
  EXPECT_EQ(t.say("nothing"), "nothing");
  t.setLanguage("ja");  // no table: English
  EXPECT_EQ(t.language(), "en");
  EXPECT_EQ(t.say("b"), "only English");
  EXPECT_EQ(t.nameOf("fr"), "Français");
}

TEST(Texts, ABrokenTableNamesItsFileAndThePlace) {
  const std::string en = R"({"language": "English", "texts": {"gate.question": "What is {a} times {b}?"}})";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"language": "Español", "texts": {}})", "es.json: /texts: no text for \"gate.question\", which English has"},
      {R"({"language": "Español", "texts": {"gate.question": 7}})", "es.json: /texts/gate.question:"},
      {R"({"language": "Español", "texts": {"gate.question": ""}})", "es.json: /texts/gate.question: a text of 1 to"},
      {R"({"language": "Español", "text": {}})", "es.json: /text: unknown key \"text\""},
      {R"(["gate.question"])", "es.json: /: expected an object"},
      {R"({"language": "Español", "texts": {"gate.question": "x",)", "es.json"},
  };
  for (const auto& [json, message] : cases) {
    SCOPED_TRACE(json);
    Texts t;
    t.addTable("en", en, "en.json");
    try {
      t.addTable("es", json, "es.json");
      ADD_FAILURE() << "no error";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(Texts::load("/nonexistent/texts"), DataError);
}

TEST(Texts, ThePreferredListPicksTheFirstLanguageWithATableElseEnglish) {
  const Texts t = shipped();
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"pt-BR", "en-US"}, "pt"},
      {{"hi_IN.UTF-8"}, "hi"},
      {{"ja-JP", "zz", "de-AT"}, "de"},
      {{"FR"}, "fr"},
      {{"bn-BD", "hi"}, "bn"},
      {{"es_ES@euro"}, "es"},
      {{"ja", "ko"}, "en"},
      {{"C"}, "en"},
      {{"POSIX"}, "en"},
      {{""}, "en"},
      {{}, "en"},
  };
  for (const auto& [preferred, picked] : cases) {
    SCOPED_TRACE(::testing::PrintToString(preferred));
    EXPECT_EQ(pickLanguage(preferred, t), picked);
  }
}

TEST(Texts, TheSystemsLanguagesComeFromItsLocaleAndACLocaleNamesNone) {
  using Env = std::map<std::string, std::string>;
  const std::vector<std::pair<Env, std::vector<std::string>>> cases = {
      {{}, {}},
      {{{"LANG", "C"}}, {}},
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "fr"}}, {}},  // a C locale speaks English whatever LANGUAGE says
      {{{"LANG", "de_DE.UTF-8"}}, {"de_DE.UTF-8"}},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "bn:hi"}}, {"bn", "hi", "en_US.UTF-8"}},
      {{{"LANG", "fr_FR.UTF-8"}, {"LC_ALL", "es_ES.UTF-8"}}, {"es_ES.UTF-8"}},
      {{{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "pt_BR.UTF-8"}}, {"pt_BR.UTF-8"}},
      {{{"LC_ALL", "POSIX"}, {"LANG", "hi_IN.UTF-8"}}, {}},
  };
  for (const auto& [env, languages] : cases) {
    SCOPED_TRACE(::testing::PrintToString(env));
    EXPECT_EQ(systemLanguages([&env = env](const char* name) -> const char* {
                auto it = env.find(name);
                return it == env.end() ? nullptr : it->second.c_str();
              }),
              languages);
  }
}

}  // namespace
}  // namespace snack
