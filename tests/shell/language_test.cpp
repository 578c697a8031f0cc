// The language grown-ups read: the corner's stored choice, else the run's setting, else the
// device's preferred list, else English; texts that say a table's id follow a change at once;
// the gate is answered in every language by reading its own number words.
#include <gtest/gtest.h>

#include "shell/gate.hpp"
#include "shell/language.hpp"
#include "support/gate_answers.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

struct Opener : BehaviourOf<Opener> {
  void link() { Gate::openPage(engine(), "https://www.example.com/page"); }
};

void addOpener(BehaviourRegistry& r) { r.add<Opener>("Opener").op("link", &Opener::link); }

constexpr const char* kScene = R"({ "parts": ["gate"], "objects": [
  { "name": "Controller", "behaviours": [ { "type": "Opener" } ] },
  { "name": "Link", "pos": [0, 4.6], "sprite": { "sprite": "btn_more", "order": 60 }, "collider": { "size": [1.2, 0.6] },
    "button": { "object": "Controller", "behaviour": "Opener", "op": "link" } },
  { "name": "Stay", "pos": [0, -3], "text": { "say": "exit.stay", "size": 0.2 } },
  { "name": "Waiting", "active": false, "children": [ { "name": "Leave", "text": { "say": "exit.leave", "size": 0.2 } } ] } ] })";

TEST(Language, TheGateIsAnsweredInEveryLanguageByReadingItsNumberWords) {
  Headless h{addOpener};
  h.loadJsonBeside(kScene);
  h.frame();
  for (std::string_view code : kLanguages) {
    SCOPED_TRACE(std::string(code));
    h.engine().speak(code);
    // Enough questions that every number word is read.
    for (int k = 0; k < 12; ++k) {
      h.browser().opened.clear();
      h.tap("Link");
      const std::string q = h.get<TextMesh>(Gate::kQuestion).text();
      ASSERT_GE(test::gateProduct(h), 10) << q;
      test::answerGate(h);
      EXPECT_EQ(h.browser().opened.size(), 1u) << q;
    }
  }
}

TEST(Language, TextsThatSayAnIdFollowTheLanguageInTheSceneAndWaitingInactive) {
  Headless h{addOpener};
  h.loadJsonBeside(kScene);
  h.frame();
  EXPECT_EQ(h.get<TextMesh>("Stay").text(), "Stay");
  h.engine().speak("de");
  EXPECT_EQ(h.get<TextMesh>("Stay").text(), "Bleiben");
  h.obj("Waiting").setActive(true);
  EXPECT_EQ(h.get<TextMesh>("Leave").text(), "Verlassen");
  // A scene loaded now starts in the language spoken.
  h.loadJsonBeside(kScene);
  h.frame();
  EXPECT_EQ(h.get<TextMesh>("Stay").text(), "Bleiben");
}

TEST(Language, TheCornersChoiceComesFirstThenTheSettingThenTheDeviceThenEnglish) {
  struct Case {
    int stored;
    std::string setting;
    std::vector<std::string> device;
    std::string spoken;
  };
  const std::vector<Case> cases = {
      {0, "", {}, "en"},                 // a headless run: nothing known
      {0, "", {"C"}, "en"},              // a C locale
      {0, "", {"ja-JP", "hi-IN"}, "hi"},
      {0, "fr", {"hi-IN"}, "fr"},        // --setting language=fr
      {4, "fr", {"hi-IN"}, "de"},        // the corner's choice: 4 is German
      {7, "", {}, "bn"},
      {99, "", {"pt-BR"}, "pt"},         // a stored value no choice has follows the device
      {-1, "es", {}, "es"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " " + c.setting);
    Headless h;
    h.prefs().set(kLanguageChoice, c.stored);
    h.engine().settings().language = c.setting;
    h.engine().setPreferredLanguages(c.device);
    speakChosenLanguage(h.engine());
    EXPECT_EQ(h.engine().texts().language(), c.spoken);
  }
}

TEST(Language, ChoosingInTheCornerIsStoredAndSpokenAtOnce) {
  Headless h{addOpener};
  h.engine().setPreferredLanguages({"es-MX"});
  h.loadJsonBeside(kScene);
  speakChosenLanguage(h.engine());
  h.frame();
  EXPECT_EQ(h.get<TextMesh>("Stay").text(), "Quedarse");
  chooseLanguage(h.engine(), 6);  // Hindi
  EXPECT_EQ(h.prefs().get(kLanguageChoice), 6);
  EXPECT_EQ(h.get<TextMesh>("Stay").text(), "रुकें");
  chooseLanguage(h.engine(), 0);  // back to the device's
  EXPECT_EQ(h.prefs().get(kLanguageChoice), 0);
  EXPECT_EQ(h.get<TextMesh>("Stay").text(), "Quedarse");
}

}  // namespace
}  // namespace snack
