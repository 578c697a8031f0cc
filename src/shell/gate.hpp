#pragma once
#include <array>
#include <functional>
#include <string>

#include "platform/engine/engine.hpp"

namespace snack {

/// The grown-ups' gate: before the game opens anything outside itself, a grown-up types the
/// product of a multiplication written out in words, in the grown-up's language ("What is
/// seven times two?", "सात गुणा दो कितना होता है?") on a keypad.
/// Every product asked has two digits and the digits sit in new places at every question, so a
/// child tapping the same places, the same key or at random almost never gets through; two
/// wrong answers in a row and the gate rests for a while.
///
/// Scene data gives it its panel (assets/scenes/parts/gate.json): "Gate", inactive until asked,
/// drawn over everything and covering the screen so only its own buttons answer; the texts
/// "GateQuestion" and "GateEntry" (the digits typed); the keys "GateKey0" to "GateKey9"
/// (bound to `key` with their digit) whose places in the part are the keypad's places;
/// "GateClear"; "GateRest", the wordless timer shown while it rests, with its dots
/// "GateRestDot0" to "GateRestDot9"; a close button. The setting grownUpsGate turns it off.
class Gate : public BehaviourOf<Gate> {
 public:
  static constexpr const char* kRoot = "GateKeeper";  // holds the behaviour and the panel
  static constexpr const char* kPanel = "Gate";
  static constexpr const char* kQuestion = "GateQuestion";
  static constexpr const char* kEntry = "GateEntry";
  static constexpr const char* kClear = "GateClear";
  static constexpr const char* kRest = "GateRest";
  static constexpr std::array<const char*, 10> kKeys = {"GateKey0", "GateKey1", "GateKey2", "GateKey3",
                                                        "GateKey4", "GateKey5", "GateKey6", "GateKey7",
                                                        "GateKey8", "GateKey9"};
  static constexpr std::array<const char*, 10> kRestDots = {
      "GateRestDot0", "GateRestDot1", "GateRestDot2", "GateRestDot3", "GateRestDot4",
      "GateRestDot5", "GateRestDot6", "GateRestDot7", "GateRestDot8", "GateRestDot9"};
  static constexpr const char* kWrongSound = "GateWrong";
  /// Wrong answers in a row before the gate rests, and how long it rests.
  static constexpr int kWrongBeforeRest = 2;
  static constexpr double kRestSeconds = 10;

  /// Runs `then` once a grown-up has answered right, or at once when the gate is turned off.
  /// A scene without a gate opens nothing: the look-up fails and stops the caller's handler.
  static void ask(Engine& e, std::function<void()> then);
  /// Opens `url` in the system browser once a grown-up has answered, then runs `after`. The
  /// one way the game opens a page: every operation that opens one asks here.
  static void openPage(Engine& e, std::string url, std::function<void()> after = {});
  /// While a grown-up is known to be there (the parents' corner is open, entered through the
  /// gate), asking runs at once. The scene's gate is looked up; none, nothing changes.
  static void trustGrownUp(Engine& e, bool here);

  /// Shows the gate (a new question, or the rest still running); an earlier request still
  /// waiting is dropped.
  void open(std::function<void()> then);
  /// A digit typed; the answer is checked once it has as many digits as the product.
  void key(int digit);
  /// Takes back the digits typed.
  void clear();
  /// Closes the panel; nothing opens. A rest goes on.
  void close();
  bool isOpen() const;
  bool resting() const;
  void update() override;

  /// The multiplication in the words of the language spoken ("What is seven times two?"):
  /// 2 to 9.
  static std::string question(const Texts& texts, int a, int b);

 private:
  void ask();
  void layOutKeys();
  void traceQuestion() const;
  void showRest(bool on);
  void wrong();
  GameObject& part(const char* name) const;
  TextMesh& text(const char* name) const;

  std::function<void()> then_;
  std::array<Vec3, 10> places_{};  // the keypad's places, as the part lays out the keys
  bool placesRead_ = false;
  int product_ = -1;
  std::string typed_;
  int wrongInARow_ = 0;
  bool grownUpHere_ = false;
  double restUntil_ = -1;
};

void registerGate(BehaviourRegistry& registry);

}  // namespace snack
