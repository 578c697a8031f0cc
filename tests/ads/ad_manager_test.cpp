// The ad manager: sequences taking turns, skipping the first request, one failover, the
// rewarded video's answers to the mini-game, the registration, and the scene data.
#include "ads/ad_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/registry.hpp"
#include "minigame/minigame.hpp"
#include "platform/scene/scene.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

/// An SDK that writes down what the game asks of it, with readiness per placement.
struct RecordingSdk : AdSdk {
  // With this false, an interstitial request fails before readiness is asked, so no "ready ''"
  // line appears in `calls`. The rewarded video goes ahead regardless.
  bool supported = true;
  bool initialized = false;
  std::set<std::string> unready;  // placements that are not ready ("" is the default one)
  AdResult result = AdResult::Finished;
  // Mutable because `isReady` is const but still has to leave its line. The order of the entries
  // is what the tests compare, so readiness checks and shows share one list.
  mutable std::vector<std::string> calls;
  // Runs after the call is written down and before `show` returns, so a test can look at the
  // panels at the very moment an advert starts.
  std::function<void(const std::string&)> onShow;  // runs inside show()
  // Outcomes of rewarded videos waiting for `deliver`. Keeping them here instead of calling back
  // inside `show` lets a test act between the show and its outcome.
  std::vector<std::function<void()>> due;

  bool isSupported() const override { return supported; }
  bool isInitialized() const override { return initialized; }
  // Sets the flag that `isInitialized` reports, so a second show finds the SDK started and does
  // not add another "initialize" line. The id is recorded because one test checks where it comes
  // from.
  void initialize(const std::string& gameId, bool) override {
    initialized = true;
    calls.push_back("initialize " + gameId);
  }
  bool isReady(const std::string& placement) const override {
    // Written down before the answer is worked out, so a refused placement leaves a line too. That
    // is how the failover tests tell a network that was tried from one that was not asked.
    calls.push_back("ready '" + placement + "'");
    return unready.count(placement) == 0;
  }
  void show(const std::string& placement) override {
    calls.push_back("show '" + placement + "'");
    if (onShow) onShow(placement);
  }
  void show(const std::string& placement, std::function<void(AdResult)> cb) override {
    calls.push_back("show rewarded '" + placement + "'");
    if (onShow) onShow(placement);
    // The result is copied when the video is shown. Changing `result` or `unready` afterwards does
    // not alter an outcome that is already waiting.
    due.push_back([cb, r = result] { cb(r); });
  }
  void deliver() override {
    // The list is emptied before the callbacks run. A callback that shows another rewarded video
    // then adds to the fresh list and waits for the next delivery, instead of growing the vector
    // this loop is walking.
    auto d = std::exchange(due, {});
    for (auto& f : d) f();
  }
};

// Fixture with one engine wired to recording services. The engine is declared last and so
// destroyed first, while the log, prefs, browser and SDK whose addresses it holds still exist.
struct Ads : ::testing::Test {
  BehaviourRegistry registry;
  AssetCatalogue assets{SNACK_SOURCE_DIR "/assets"};
  test::CapturingLog log;
  MemoryStoredInts prefs;
  test::RecordingBrowser browser;
  RecordingSdk sdk;
  std::unique_ptr<Engine> engine;

  Ads() {
    // Its own engine, not the headless fixture's: the catch game it answers reads the game state.
    test::resetProcessState();
    // Done once per test: the registry outlives the engines that `reset` builds from it.
    registerGameBehaviours(registry);
    reset();
  }
  /// A fresh engine (the ad manager keeps itself alive across loads within one).
  void reset() {
    // The old engine goes before the log is cleared, so lines written while it shuts down do not
    // leak into the next case. The SDK is left as it was; table tests that need a clean one assign
    // a new `RecordingSdk` themselves.
    engine.reset();
    log.lines.clear();
    Engine::Services s;
    s.log = &log;
    s.prefs = &prefs;
    s.browser = &browser;
    s.ads = &sdk;
    engine = std::make_unique<Engine>(registry, assets, s);
  }

  /// A scene holding one ad manager with these sequences (scene data), plus `more` objects.
  void load(const std::string& sequences, const std::string& more = "", const std::string& fields = "") {
    // `fields` and `more` are pasted straight after an existing value, so a non-empty one must
    // begin with a comma. Left empty, they still give valid JSON.
    const std::string json = R"({ "objects": [ { "name": "Ads", "behaviours": [ { "type": "AdManager",
        "fields": { "adSequences": )" +
                             sequences + fields + R"( } } ] })" + more + " ] }";
    SceneLoader loader(registry, assets);
    SceneCatalogue cat;
    cat.add(loader.parseText(json, "Fixture", "Fixture.json"));
    engine->setCatalogue(std::move(cat));
    engine->loadSceneNow("Fixture");
  }
  minigame& miniGame() { return engine->findBehaviour<minigame>("minigame"); }
  AdManager& manager() {
    // The cast relies on the type name passed beside it: the behaviour registered as "AdManager"
    // is an `AdManager`.
    return static_cast<AdManager&>(engine->behaviourOf(engine->find("Ads"), "AdManager"));
  }
  void frame(int n = 1) {
    // A fixed step keeps the tests independent of the real clock; `frame(3)` is 0.05 s of game
    // time.
    for (int i = 0; i < n; ++i) engine->step(1.0 / 60.0);
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (auto& l : log.lines)
      if (l.kind == LogSink::Kind::Info) out.push_back(l.text);
    // Info lines alone. The line the engine logs for a scene load is of another kind, so it does
    // not show up here, though it does count in `log.lines`.
    return out;
  }
  std::vector<std::string> errors() {
    std::vector<std::string> out;
    for (auto& l : log.lines)
      if (l.kind == LogSink::Kind::Error) out.push_back(l.text);
    return out;
  }
  /// The log lines and SDK calls of one request.
  std::pair<std::vector<std::string>, std::vector<std::string>> request(int seq) {
    // Both records are emptied first, so the returned pair belongs to this request alone.
    // `manager()` finds the object directly rather than through `Instance`, which would add its
    // own "initialize called..." line.
    log.lines.clear();
    sdk.calls.clear();
    manager().ShowSequence(seq);
    return {texts(), sdk.calls};
  }
};

using Lines = std::vector<std::string>;

// The number logged is the turn counter after it has moved on, wrapping at the length of the list.
// With two networks, the counter goes 0 to 1 and shows the first, then 1 to 0 and shows the
// second, then starts over. The skipped request neither logs nor moves the counter, since the
// first network still comes up next.
TEST_F(Ads, SkipFirstLetsTheFirstRequestPassThenTheNetworksTakeTurns) {
  load(R"([ { "adSequence": ["NIMBOADS", "NIMBOADSREWARDEDVIDEO"], "skipFirst": true } ])");
  sdk.initialized = true;  // only the turns matter here
  EXPECT_EQ(request(0), std::make_pair(Lines{}, Lines{}));
  EXPECT_EQ(request(0), std::make_pair(Lines{"1", "NIMBOADS"}, Lines{"ready ''", "show ''"}));
  EXPECT_EQ(request(0), std::make_pair(Lines{"0", "NIMBOADSREWARDEDVIDEO"},
                                       Lines{"ready 'rewardedVideo'", "show rewarded 'rewardedVideo'"}));
  EXPECT_EQ(request(0), std::make_pair(Lines{"1", "NIMBOADS"}, Lines{"ready ''", "show ''"}));
}

// The sequence gives no "skipFirst", and its first request is still skipped, so leaving the key
// out means true. The frame runs first so that the lines from creation and start are out of the
// log before it is cleared; the one left comes from `Instance`.
TEST_F(Ads, ThroughInstanceTheSkippedRequestLogsOnlyTheInitializeLine) {
  load(R"([ { "adSequence": ["NIMBOADS"] } ])");
  frame();
  log.lines.clear();
  AdManager* m = AdManager::Instance(*engine);
  ASSERT_EQ(m, &manager());
  m->ShowSequence(0);
  EXPECT_EQ(texts(), Lines{"initialize called..."});
}

// A stub network takes its turn like the others: it moves the counter and logs its name, but asks
// nothing of the SDK.
TEST_F(Ads, WithoutSkipFirstTheFirstRequestAlreadyShows) {
  load(R"([ { "adSequence": ["NIMBOADS", "CHARTBOOST"], "skipFirst": false } ])");
  sdk.initialized = true;
  EXPECT_EQ(request(0), std::make_pair(Lines{"1", "NIMBOADS"}, Lines{"ready ''", "show ''"}));
  EXPECT_EQ(request(0), std::make_pair(Lines{"0", "CHARTBOOST"}, Lines{}));  // a stub shows nothing
}

// With one network the counter goes from 0 to 1 and wraps at once to 0, so the logged number does
// not change between requests.
TEST_F(Ads, AOneNetworkSequenceLogsZeroAsTheNewCountOnEveryRequest) {
  load(R"([ { "adSequence": ["ADMOBINTERSTITIAL"], "skipFirst": false } ])");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(request(0).first, (Lines{"0", "ADMOBINTERSTITIAL"}));
  EXPECT_TRUE(manager().initAdmobInterstitial);
}

TEST_F(Ads, AFailedNetworkFallsBackOnceToItsFailover) {
  // One sequence object, the SDK's state, and the full list of SDK calls expected from a single
  // request. The sequence leaves out "skipFirst", which the loop adds.
  struct Case {
    const char* sequence;
    std::set<std::string> unready;
    bool supported;
    Lines calls;
  };
  const Case cases[] = {
      // The chosen network is the failover: no second attempt.
      {R"({ "adSequence": ["NIMBOADS"], "failOver": "NIMBOADS" })", {""}, true, {"ready ''"}},
      {R"({ "adSequence": ["NIMBOADS"], "failOver": "NIMBOADSREWARDEDVIDEO" })",
       {""},
       true,
       {"ready ''", "ready 'rewardedVideo'", "show rewarded 'rewardedVideo'"}},
      // A failover that also cannot show is not followed by another.
      {R"({ "adSequence": ["NIMBOADSREWARDEDVIDEO"], "failOver": "NIMBOADS" })",
       {"", "rewardedVideo"},
       true,
       {"ready 'rewardedVideo'", "ready ''"}},
      {R"({ "adSequence": ["NIMBOADS"], "failOver": "CHARTBOOST" })", {""}, true, {"ready ''"}},
      // Shown: no failover.
      {R"({ "adSequence": ["NIMBOADS"], "failOver": "NIMBOADSREWARDEDVIDEO" })",
       {},
       true,
       {"ready ''", "show ''"}},
      // Stubs and EMPTY always count as shown.
      {R"({ "adSequence": ["CHARTBOOST"], "failOver": "NIMBOADS" })", {}, true, {}},
      {R"({ "adSequence": ["EMPTY"], "failOver": "NIMBOADS" })", {}, true, {}},
      // An unsupported SDK fails the interstitial; the rewarded video does not ask for support.
      {R"({ "adSequence": ["NIMBOADS"], "failOver": "NIMBOADSREWARDEDVIDEO" })",
       {},
       false,
       {"ready 'rewardedVideo'", "show rewarded 'rewardedVideo'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence);
    reset();
    // Assigning a new value keeps the address the engine was given in `reset`, so the engine sees
    // the clean SDK without being rebuilt.
    sdk = RecordingSdk{};
    // Already started, so that no "initialize" line gets into the expected calls.
    sdk.initialized = true;
    sdk.unready = c.unready;
    sdk.supported = c.supported;
    std::string seq = c.sequence;
    seq.pop_back();  // the closing brace: the first request must show
    // Puts the object back together with one more key: `{ "adSequence": ["NIMBOADS"], ... }` loses
    // its last brace above and gains `, "skipFirst": false }` here. Otherwise the one request made
    // below would be skipped and every list of calls would be empty.
    load("[ " + seq + R"(, "skipFirst": false } ])");
    EXPECT_EQ(request(0).second, c.calls);
  }
}

// Extra objects for `load`, hence the leading comma. The behaviour's fields name the three panels,
// and the ads panel starts as the one that is up. Scenes using this put the rewarded sequence at
// index 1, because that is the one `Rewardad` asks for.
constexpr const char* kMiniGame = R"(,
  { "name": "Game", "behaviours": [ { "type": "minigame",
      "fields": { "Adspanel1": "ads panel", "Replay1": "retry panel", "Replay2": "pass panel" } } ] },
  { "name": "ads panel" }, { "name": "retry panel", "active": false },
  { "name": "pass panel", "active": false })";

// Order matters here: the game swaps the ads panel for the retry panel when it hears that the
// video is not ready, and the failover interstitial starts after that. The hook inside `show`
// catches the panels at that moment; checking after `Rewardad` returns could not tell the two
// orders apart.
TEST_F(Ads, WithTheRewardedVideoNotReadyTheMiniGameHearsBeforeAnyFailoverAdvert) {
  load(R"([ { "adSequence": ["EMPTY"] },
            { "adSequence": ["NIMBOADSREWARDEDVIDEO"], "failOver": "NIMBOADS", "skipFirst": false } ])",
       kMiniGame);
  sdk.unready = {"rewardedVideo"};
  std::vector<std::pair<bool, bool>> panelsAtShow;  // ads panel, retry panel
  sdk.onShow = [&](const std::string&) {
    // `tryFindAny` also returns inactive objects, which is needed because one of the two panels is
    // switched off at this point.
    panelsAtShow.emplace_back(engine->tryFindAny("ads panel")->activeSelf(),
                              engine->tryFindAny("retry panel")->activeSelf());
  };
  miniGame().Rewardad();
  EXPECT_EQ(sdk.calls, (Lines{"initialize 4000000", "ready 'rewardedVideo'", "ready ''", "show ''"}));
  EXPECT_EQ(panelsAtShow, (std::vector<std::pair<bool, bool>>{{false, true}}));
}

// Each outcome is played on a new engine and a new SDK. Between `Rewardad` and `deliver` the
// screen must stay as it was; after delivery a finished video swaps the ads panel for the pass
// panel, while the other two outcomes leave the ads panel up.
TEST_F(Ads, TheRewardedVideosOutcomeArrivesInALaterFrameAndOnlyAFinishedOneRewards) {
  struct Case {
    AdResult result;
    const char* line;
    bool passes;
  };
  const Case cases[] = {
      {AdResult::Finished, "Ad Finished. Rewarding player...", true},
      {AdResult::Skipped, "Ad skipped. Son, I am dissapointed in you", false},
      {AdResult::Failed, "I swear this has never happened to me before", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    reset();
    sdk = RecordingSdk{};
    sdk.result = c.result;
    load(R"([ { "adSequence": ["EMPTY"] },
              { "adSequence": ["NIMBOADSREWARDEDVIDEO"], "skipFirst": false } ])",
         kMiniGame);
    log.lines.clear();
    miniGame().Rewardad();
    // Finding the manager logs its initialize; nothing comes inside the show itself.
    EXPECT_EQ(texts(), (Lines{"initialize called...", "0", "NIMBOADSREWARDEDVIDEO"}));
    EXPECT_TRUE(engine->tryFindAny("ads panel")->activeSelf());
    // The outcome comes with the next frame's delivery, on the main thread.
    const std::size_t before = log.lines.size();
    // Called directly rather than through a frame, so that whatever is logged next comes from the
    // outcome and not from an engine step.
    sdk.deliver();
    // An assertion rather than an expectation, because the next line indexes the log at `before`.
    ASSERT_GT(log.lines.size(), before);
    EXPECT_EQ(log.lines[before].text, c.line);
    EXPECT_EQ(engine->tryFindAny("pass panel")->activeSelf(), c.passes);
    EXPECT_EQ(engine->tryFindAny("ads panel")->activeSelf(), !c.passes);  // skipped or failed: it stays up
    EXPECT_FALSE(engine->tryFindAny("retry panel")->activeSelf());
    EXPECT_EQ(manager().currentSeqNum, 1);
  }
}

// Covers both ways the manager would answer a mini-game: at once when the video is not ready, and
// later with the outcome. Neither may log an error when nobody is there to hear it.
TEST_F(Ads, ARewardedVideoOutsideTheMiniGameTellsNobodyAndBreaksNothing) {
  // The rewarded network in the loading screen's sequence: no mini-game is there to answer.
  for (bool ready : {false, true}) {
    SCOPED_TRACE(ready);
    reset();
    sdk = RecordingSdk{};
    if (!ready) sdk.unready = {"rewardedVideo"};
    load(R"([ { "adSequence": ["NIMBOADSREWARDEDVIDEO"], "skipFirst": false } ])");
    manager().ShowSequence(0);
    // Stepping the engine is what delivers the outcome here; this test does not call `deliver`
    // itself.
    frame(3);
    EXPECT_TRUE(errors().empty());
    const auto lines = texts();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Ad Finished. Rewarding player..."), ready ? 1 : 0);
  }
}

// Both sequences hold the rewarded network, so the network alone cannot tell whose outcome
// arrives. The first video is shown and waits with a finished result; the request for sequence 0
// then fails. If that failure were reported to the game, the retry panel would come up, and if it
// replaced the waiting request, the pass panel would stay closed.
TEST_F(Ads, TheRewardGoesToTheCatchGameThatAskedEvenAfterALaterRequest) {
  load(R"([ { "adSequence": ["NIMBOADSREWARDEDVIDEO"], "skipFirst": false },
            { "adSequence": ["NIMBOADSREWARDEDVIDEO"], "skipFirst": false } ])",
       kMiniGame);
  sdk.result = AdResult::Finished;
  miniGame().Rewardad();
  // Another request before the outcome arrives (its own video is unavailable): not the catch
  // game's, so it neither hears of that one nor loses the reward of its own.
  sdk.unready = {"rewardedVideo"};
  manager().ShowSequence(0);
  EXPECT_TRUE(engine->tryFindAny("ads panel")->activeSelf());
  EXPECT_FALSE(engine->tryFindAny("retry panel")->activeSelf());
  sdk.deliver();
  EXPECT_TRUE(engine->tryFindAny("pass panel")->activeSelf());
  EXPECT_FALSE(engine->tryFindAny("retry panel")->activeSelf());
  EXPECT_TRUE(errors().empty());
}

// There is one sequence, so 1 is the first index past the end, 7 is far past it and -1 is below
// the range. A refused request must also leave `currentSeqNum` alone, since the default failover
// depends on the sequence last requested.
TEST_F(Ads, RequestsOutsideTheSequencesDoNothing) {
  load(R"([ { "adSequence": ["NIMBOADS"], "skipFirst": false } ])");
  manager().currentSeqNum = 0;
  for (int seq : {1, 7, -1}) {
    SCOPED_TRACE(seq);
    EXPECT_EQ(request(seq), std::make_pair(Lines{}, Lines{}));
    EXPECT_EQ(manager().currentSeqNum, 0);
  }
}

// The argument is the network that failed. The last sequence's failover is NIMBOADS, so a failed
// NIMBOADS gets no second try, while a failed EMPTY falls back to it. Sequence 0 has a stub as its
// failover, which would leave no SDK calls, so the final check shows which of the two was used.
TEST_F(Ads, TheDefaultFailoverIsThatOfTheSequenceLastRequested) {
  load(R"([ { "adSequence": ["EMPTY"], "failOver": "CHARTBOOST" },
            { "adSequence": ["EMPTY"], "failOver": "NIMBOADS", "skipFirst": false } ])");
  sdk.initialized = true;
  manager().ShowSequence(1);
  sdk.calls.clear();
  manager().ShowDefaultFailover(AdNetwork::NIMBOADS);
  EXPECT_EQ(sdk.calls, Lines{});
  manager().ShowDefaultFailover(AdNetwork::EMPTY);
  EXPECT_EQ(sdk.calls, (Lines{"ready ''", "show ''"}));
}

// Loading the scene and running frames does not start the SDK. The first show starts it and
// carries on in the same call; the second finds it started and goes straight to the readiness
// check.
TEST_F(Ads, TheSdkStartsAtTheFirstShowWithTheGameIdSetting) {
  engine->settings().set("adGameId", "1234567");
  load(R"([ { "adSequence": ["NIMBOADS"], "skipFirst": false } ])");
  frame(2);
  EXPECT_FALSE(sdk.initialized);
  manager().ShowSequence(0);
  manager().ShowSequence(0);
  EXPECT_EQ(sdk.calls, (Lines{"initialize 1234567", "ready ''", "show ''", "ready ''", "show ''"}));
}

TEST_F(Ads, InitializeLogsOnEveryCallAndCopiesTheIdsOnce) {
  load(R"([ { "adSequence": ["EMPTY"] } ])", "", R"(, "aSChartboostID": "cb-1", "aSNimboAdsID": "555")");
  // Created and started: two calls, one copy.
  frame();
  EXPECT_EQ(texts(), (Lines{"initialize called...", "initialize called..."}));
  EXPECT_EQ(manager().chartboostID, "cb-1");
  EXPECT_EQ(manager().nimboAdsID, "555");  // a scene that names the SDK's id keeps it
  // Changed after the copy was made. `Instance` runs the initialisation again, which adds a third
  // line but must not copy the new value over "cb-1".
  manager().aSChartboostID = "cb-2";
  AdManager::Instance(*engine);
  EXPECT_EQ(manager().chartboostID, "cb-1");
  EXPECT_EQ(texts().size(), 3u);
}

// An empty JSON object is a valid scene with no objects. `Instance` must return null without
// logging, which is why the count is taken from all lines and not just the Info ones.
TEST_F(Ads, InstanceIsEmptyWithoutAnAdManager) {
  SceneCatalogue cat;
  SceneLoader loader(registry, assets);
  cat.add(loader.parseText("{}", "Empty", "Empty.json"));
  engine->setCatalogue(std::move(cat));
  engine->loadSceneNow("Empty");
  EXPECT_EQ(AdManager::Instance(*engine), nullptr);
  EXPECT_TRUE(log.lines.size() == 1u);  // only the load
}

// Runs on the game's own scenes. "Loading1" is loaded three times and brings a manager with it, so
// the later copies have to give way to the first. Comparing the pointer shows that the survivor is
// the original and not a replacement.
TEST(AdManagerLife, OneManagerSurvivesEveryLoadAndASecondCopyRemovesItself) {
  test::Headless h;
  h.loadScene("Loading1");
  h.frame();
  AdManager* first = AdManager::Instance(h.engine());
  ASSERT_NE(first, nullptr);
  for (const char* scene : {"MainMenu", "Loading1", "Scene2", "Loading1"}) {
    h.engine().loadSceneNow(scene);
    h.frame(2);
  }
  int managers = 0;
  for (GameObject* o : h.engine().objects())
    if (o->tryGet<AdManager>()) ++managers;
  EXPECT_EQ(managers, 1);
  EXPECT_EQ(AdManager::Instance(h.engine()), first);
  // Only the first copy's creation and start, and the two look-ups here, initialised anything.
  int inits = 0;
  // Adds one for each matching line. The four are creation, start and the two `Instance` calls; a
  // later copy that initialised before removing itself would push the number higher.
  for (const auto& t : h.texts()) inits += t == "initialize called...";
  EXPECT_EQ(inits, 4);
}

// Messages are compared whole. They join the file, the JSON path of the behaviour, the field, and
// then the place inside the field's own value: `/1/adSequence` is the list of the second sequence.
// No engine is needed, because the errors come from parsing.
TEST(AdManagerData, BrokenSequencesNameThePlaceAndWhatWasExpected) {
  struct Case {
    const char* fields;
    const char* message;
  };
  const Case cases[] = {
      {R"("adSequences": [ { "adSequence": ["NIMBOAD"] } ])",
       "/fields/adSequences: /0/adSequence/0: expected an ad network (EMPTY, ADMOBINTERSTITIAL, CHARTBOOST, "
       "NIMBOADS, NIMBOADSREWARDEDVIDEO, CHARTBOOSTREWARDEDVIDEO), got \"NIMBOAD\""},
      {R"("adSequences": [ { "adSequence": ["NIMBOADS"] }, { "adSequence": [] } ])",
       "/fields/adSequences: /1/adSequence: expected a list of one ad network or more, got []"},
      {R"("adSequences": [ { "failOver": "EMPTY" } ])",
       "/fields/adSequences: /0: missing key \"adSequence\""},
      {R"("adSequences": [ { "adSequence": ["EMPTY"], "skipfirst": true } ])",
       "/fields/adSequences: /0/skipfirst: unknown key \"skipfirst\" (known keys: adSequence, failOver, "
       "skipFirst)"},
      {R"("adSequences": [ { "adSequence": ["EMPTY"], "skipFirst": 1 } ])",
       "/fields/adSequences: /0/skipFirst: expected true or false, got 1"},
      {R"("admobBannerSize": "Huge")",
       "/fields/admobBannerSize: expected a banner size (Banner, MediumRectangle, IABBanner, Leaderboard, "
       "SmartBanner), got \"Huge\""},
  };
  BehaviourRegistry registry;
  registerGameBehaviours(registry);
  AssetCatalogue assets(SNACK_SOURCE_DIR "/assets");
  SceneLoader loader(registry, assets);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    const std::string json = std::string(R"({ "objects": [ { "name": "Ads", "behaviours": [
        { "type": "AdManager", "fields": { )") +
                             c.fields + " } } ] } ] }";
    try {
      loader.parseText(json, "Ads", "Ads.json");
      // Reached when broken data was accepted; without it such a case would pass silently.
      ADD_FAILURE() << "no error";
    } catch (const DataError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Ads.json: /objects/0/behaviours/0") + c.message);
    }
  }
}

}  // namespace
}  // namespace snack
