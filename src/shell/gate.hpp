#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"

namespace snack {

/// The grown-ups' gate: before the game opens anything outside itself, a grown-up answers a
/// multiplication written out in words ("What is three times four?") by tapping one of three
/// numbers. Scene data gives it its panel (assets/scenes/parts/gate.json): "Gate", inactive
/// until asked, drawn over everything and covering the screen so only its own buttons answer;
/// the text "GateQuestion"; the answer keys "GateAnswer1" to "GateAnswer3", whose texts are the
/// numbers; a close button. The setting grownUpsGate turns it off.
class Gate : public BehaviourOf<Gate> {
 public:
  static constexpr const char* kRoot = "GateKeeper";  // holds the behaviour and the panel
  static constexpr const char* kPanel = "Gate";
  static constexpr const char* kQuestion = "GateQuestion";
  static constexpr std::array<const char*, 3> kAnswers = {"GateAnswer1", "GateAnswer2", "GateAnswer3"};
  static constexpr const char* kWrongSound = "GateWrong";

  /// Runs `then` once a grown-up has answered right, or at once when the gate is turned off.
  /// A scene without a gate opens nothing: the look-up fails and stops the caller's handler.
  static void ask(Engine& e, std::function<void()> then);
  /// Opens `url` in the system browser once a grown-up has answered.
  static void openPage(Engine& e, std::string url);

  /// Shows a new question; an earlier request still waiting is dropped.
  void open(std::function<void()> then);
  void answer1() { answer(0); }
  void answer2() { answer(1); }
  void answer3() { answer(2); }
  /// Closes the panel; nothing opens.
  void close();
  bool isOpen() const;
  /// The multiplication's words: 2 to 9.
  static std::string question(int a, int b);

 private:
  void answer(int index);
  GameObject& part(const char* name) const;
  TextMesh& text(const char* name) const;
  std::function<void()> then_;
  std::array<int, 3> answers_{};
  int right_ = -1;
};

void registerGate(BehaviourRegistry& registry);

}  // namespace snack
