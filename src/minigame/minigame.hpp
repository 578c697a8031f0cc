#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "shell/navigation.hpp"

namespace snack {

/// The catch game's controller: the stage's clock, the falling items, the end of the play and
/// its panels. Catching, the basket and the coins are the behaviours of catch.hpp.
class minigame : public BehaviourOf<minigame, SceneNavigation> {
 public:
  minigame();
  /// The station a stage leads on to in the play order, or nullptr for a stage the play has not.
  static const char* nextStationOf(int stage);
  /// The running catch game's controller, or nullptr once its object is gone: the ad manager
  /// answers it after a rewarded video.
  static minigame* instance();

  void created() override;
  void start() override;
  void update() override;

  // --- bound to the panels' buttons ---
  /// The instruction panel's confirm: the clock starts and items begin to fall.
  Sequence Ok();
  /// The ad panel's watch button: asks the ad manager for the rewarded video (sequence 1).
  void Rewardad();
  /// The ad panel's close button: on to the retry panel.
  Sequence closeads();
  /// The retry panel's replay: the stage again from its instruction panel.
  Sequence replay();
  /// Leads on to the next station after a rewarded pass.
  Sequence watchad();
  /// Leads on to the station that follows this stage, at once.
  Sequence next();

  // --- answers of the ad manager ---
  /// No rewarded video was ready.
  void Error404();
  /// A rewarded video was watched to the end.
  void Adshow();

  /// Ends the play as failed on the clock: the spawning stops, the ad panel shows, nothing more
  /// is caught, and a soft "time up" sound plays.
  void failSteps();
  /// Ends the play on a caught ghost: as failSteps, but the panel shows the ghost instead of
  /// its star and the sound is a soft "oops".
  void caughtGhost();
  /// Ends the play as passed: the pass panel shows with a cheer and a burst. Runs once per play.
  void passSteps();
  /// What both ends of a play share after the sequences are stopped: `panel` shows, the
  /// clock stops, the basket and its catching body go dead.
  void endPlay(GameObject& panel);

  /// The seconds of the clock as "tm" shows them: the nearest whole number, a tie going to
  /// the even neighbour.
  static std::string clockText(float seconds);
  /// One stage of the catch game, all its numbers together.
  struct Stage {
    int number;
    float seconds;  // on the clock when the stage starts
    int minutes;    // whole minutes on the clock besides (shown by "mint"); 0: none
    int target;     // the coins that pass it
    ObjectField minigame::*note;  // its instruction panel
  };
  /// The stages in play order.
  static std::span<const Stage> stages();
  /// The stage of that number, or nullptr.
  static const Stage* stageOf(int number);
  /// The coins a stage needs to pass; 0 for a number that is no stage.
  static int target(int stage);

  std::vector<ObjectField> Toyes;  // templates of the falling items, tagged "toy" or "ghose"
  ObjectField Note, Note2, Note3;  // instruction panels of stages 1, 2 and 3
  ObjectField coin;                // template of the coin a caught toy turns into
  ObjectField Replay1;             // retry panel
  ObjectField Replay2;             // pass panel
  ObjectField Adspanel1;           // ad panel, shown when the play fails
  bool t = false;                  // the clock runs
  int i = 0;                       // index into Toyes of the next item
  int coin_value = 0;              // coins of this play, as the counter shows them

  // Kept for the whole process: loading or reloading the scene does not reset them.
  static float timer;  // seconds left on the clock
  static int mints;    // whole minutes left on the clock (stage 3)
  /// Puts the catch game's class-wide fields (these two, the coin count, the registered
  /// controller) back as a fresh process has them.
  static void resetClassState();

  /// Falling items still in the scene (what the spawner made and has not removed yet).
  std::size_t fallingCount() const { return falling_.size(); }
  /// Items this far below the camera's centre are out of sight for good and are removed.
  static constexpr float kGoneBelow = -7.0f;

 private:
  /// Clones one item from Toyes every 1.9 s, the first 1 s after it starts.
  Sequence Toy();
  /// A frame later, passes the play if the counter has reached the stage's target.
  Sequence coin_chacker();
  void dropFallen();
  int readCounter();

  std::vector<ObjectRef> falling_;
  bool ended_ = false;  // passed or failed: the first end of a play is its only one
  static std::weak_ptr<minigame> instance_;
};

void registerMinigame(BehaviourRegistry& registry);

}  // namespace snack
