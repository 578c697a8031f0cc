// The simulated video-advertising SDK: readiness, results by mode, and results that arrive
// in a later frame, never inside show().
#include "platform/services/adsdk.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/headless.hpp"

namespace snack {
namespace {

// GoogleTest builds a new fixture for each test, so the event list starts empty there. The
// recorder captures this fixture, and an SDK given it must not record after the fixture is gone.
struct AdSdkTest : ::testing::Test {
  std::vector<std::string> events;
  std::function<void(const std::string&)> record = [this](const std::string& e) { events.push_back(e); };
};

// Runs the same show and delivery under four modes. Being ready does not promise a video: Fail
// answers ready, yet puts nothing on screen and ends as Failed.
TEST_F(AdSdkTest, EachModeAnswersReadinessAndResultAsScripted) {
  struct Case {
    AdMode mode;
    bool ready;
    AdResult result;
    bool onScreen;
  };
  const std::vector<Case> cases = {
      {AdMode::Ready, true, AdResult::Finished, true},
      {AdMode::Skip, true, AdResult::Skipped, true},
      {AdMode::Fail, true, AdResult::Failed, false},
      {AdMode::Unready, false, AdResult::Failed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // The list outlives each pass of the loop. Without clearing it, the second case would compare
    // four entries with the two it expects.
    events.clear();
    SimulatedAdSdk sdk(c.mode, record);
    EXPECT_TRUE(sdk.isSupported());
    EXPECT_EQ(sdk.isReady("rewardedVideo"), c.ready);
    EXPECT_EQ(sdk.isReady(""), c.ready);
    std::vector<AdResult> got;
    sdk.show("rewardedVideo", [&](AdResult r) { got.push_back(r); });
    // What is on screen must be read before deliver(), which empties the list in every mode.
    EXPECT_EQ(sdk.showing().size(), c.onScreen ? 1u : 0u);
    sdk.deliver();
    // Comparing the whole vector also proves that the callback ran exactly once, even for Unready,
    // where no video could play.
    EXPECT_EQ(got, std::vector<AdResult>{c.result});
    EXPECT_TRUE(sdk.showing().empty());
    // A rewarded show leaves two entries, the request with its placement and then the outcome: in
    // Ready mode, "rewarded rewardedVideo" followed by "rewarded finished".
    EXPECT_EQ(events, (std::vector<std::string>{"rewarded rewardedVideo",
                                                std::string("rewarded ") + adResultName(c.result)}));
  }
}

TEST_F(AdSdkTest, ResultNames) {
  EXPECT_STREQ(adResultName(AdResult::Failed), "failed");
  EXPECT_STREQ(adResultName(AdResult::Skipped), "skipped");
  EXPECT_STREQ(adResultName(AdResult::Finished), "finished");
}

TEST_F(AdSdkTest, InitializeRecordsTheGameId) {
  SimulatedAdSdk sdk(AdMode::Ready, record);
  EXPECT_FALSE(sdk.isInitialized());
  sdk.initialize("4000000", true);
  EXPECT_TRUE(sdk.isInitialized());
  EXPECT_EQ(sdk.gameId(), "4000000");
  EXPECT_TRUE(events.empty());
}

TEST_F(AdSdkTest, AnInterstitialIsOnScreenUntilTheNextDelivery) {
  SimulatedAdSdk sdk(AdMode::Ready, record);
  // A show without a callback counts as an interstitial. An empty placement is recorded as the
  // bare word, with no trailing space.
  sdk.show("");
  sdk.show("video");
  EXPECT_EQ(events, (std::vector<std::string>{"interstitial", "interstitial video"}));
  ASSERT_EQ(sdk.showing().size(), 2u);
  EXPECT_FALSE(sdk.showing()[1].rewarded);
  EXPECT_EQ(sdk.showing()[1].placement, "video");
  sdk.deliver();
  EXPECT_TRUE(sdk.showing().empty());
  // An interstitial has no result to report, so delivering it adds no third entry.
  EXPECT_EQ(events.size(), 2u);

  // A show that cannot play puts nothing on screen.
  sdk.setMode(AdMode::Unready);
  sdk.show("");
  EXPECT_TRUE(sdk.showing().empty());
}

TEST_F(AdSdkTest, AShowFromInsideAResultWaitsForTheNextDelivery) {
  SimulatedAdSdk sdk(AdMode::Ready, record);
  int first = 0, second = 0;
  // The inner show is made while deliver() is running the outer callback. It must join the next
  // batch: run at once it would raise second too early, and cleared with the old batch it would
  // vanish from showing().
  sdk.show("rewardedVideo", [&](AdResult) {
    ++first;
    sdk.show("rewardedVideo", [&](AdResult) { ++second; });
  });
  EXPECT_EQ(first, 0);  // never inside show()
  sdk.deliver();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  ASSERT_EQ(sdk.showing().size(), 1u);
  EXPECT_TRUE(sdk.showing()[0].rewarded);
  sdk.deliver();
  EXPECT_EQ(second, 1);
  sdk.deliver();  // each result comes once
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST_F(AdSdkTest, AThrowingCallbackDoesNotCostTheOthersTheirResult) {
  {
    // With a reporter as third argument, deliver() hands it the text of the exception and goes on
    // to the next callback instead of throwing.
    std::vector<std::string> errors;
    SimulatedAdSdk sdk(AdMode::Ready, record, [&](const std::string& e) { errors.push_back(e); });
    int ran = 0;
    sdk.show("a", [&](AdResult) { throw MissingObject("no object named \"Adspanel1\""); });
    sdk.show("b", [&](AdResult) { ++ran; });
    EXPECT_NO_THROW(sdk.deliver());
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(errors, std::vector<std::string>{"no object named \"Adspanel1\""});
  }
  {
    // Without a reporter the first error reaches the caller once every callback has run.
    SimulatedAdSdk sdk(AdMode::Ready, record);
    // Of the two errors the one from "a" is kept and the one from "b" is dropped, while "c" still
    // gets its result.
    int ran = 0;
    sdk.show("a", [&](AdResult) { throw std::runtime_error("first"); });
    sdk.show("b", [&](AdResult) { throw std::runtime_error("second"); });
    sdk.show("c", [&](AdResult) { ++ran; });
    try {
      sdk.deliver();
      ADD_FAILURE() << "deliver() swallowed the error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(sdk.showing().empty());
  }
}

/// Shows a rewarded video in its first update and logs the result when it comes.
class Watcher : public BehaviourOf<Watcher> {
 public:
  // The flag is set before the request, so later updates return early and only one video is ever
  // asked for. The callback keeps a pointer to this behaviour, which must still exist when the
  // result comes.
  void update() override {
    if (shown_) return;
    shown_ = true;
    engine().log("asking");
    engine().ads().show("rewardedVideo", [this](AdResult r) {
      // Logged before the lookup below, which throws and ends the callback.
      engine().log(std::string("result ") + adResultName(r));
      engine().find("Adspanel1");  // the panel is not in this scene: the error is logged
    });
  }

 private:
  bool shown_ = false;
};

TEST(AdSdkInEngine, TheResultArrivesAtTheStartOfTheNextFrame) {
  test::Headless h([](BehaviourRegistry& r) { r.add<Watcher>("Watcher"); }, AdMode::Skip);
  GameObject& o = h.engine().create("ads");
  h.engine().attach(o, "Watcher");
  h.frame();
  EXPECT_EQ(h.log(), (std::vector<std::string>{"[0.000] asking", "[0.000] # ad rewarded rewardedVideo"}));
  h.frame();
  // The second frame starts at 1/60 s, printed as 0.017. The first frame wrote two lines, so the
  // log is compared from index 2.
  EXPECT_EQ(h.log(2), (std::vector<std::string>{"[0.017] # ad rewarded skipped", "[0.017] result skipped",
                                                "[0.017] error: no object named \"Adspanel1\""}));
  // Three more frames add nothing: two lines from the first frame and three from the second still
  // make five.
  h.frame(3);
  EXPECT_EQ(h.lines().size(), 5u);
}

}  // namespace
}  // namespace snack
