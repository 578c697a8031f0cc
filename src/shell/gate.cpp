#include "shell/gate.hpp"

#include <algorithm>

namespace snack {

namespace {
constexpr std::array<const char*, 10> kNumberWords = {"zero", "one", "two",   "three", "four",
                                                      "five", "six", "seven", "eight", "nine"};
}  // namespace

std::string Gate::question(int a, int b) {
  return std::string("What is ") + kNumberWords.at(static_cast<std::size_t>(a)) + " times " +
         kNumberWords.at(static_cast<std::size_t>(b)) + "?";
}

void Gate::ask(Engine& e, std::function<void()> then) {
  if (!e.settings().grownUpsGate) {
    then();
    return;
  }
  e.findBehaviour<Gate>("Gate").open(std::move(then));
}

void Gate::openPage(Engine& e, std::string url) {
  ask(e, [&e, url = std::move(url)] { e.browser().open(url); });
}

// The panel waits inactive, so its look-ups include inactive objects.
GameObject& Gate::part(const char* name) const {
  GameObject* o = engine().tryFindAny(name);
  if (!o) throw MissingObject("no object named \"" + std::string(name) + "\" (the grown-ups' gate)");
  return *o;
}

bool Gate::isOpen() const {
  const GameObject* p = engine().tryFindAny(kPanel);
  return p && p->activeSelf();
}

TextMesh& Gate::text(const char* name) const { return part(name).get<TextMesh>(); }

void Gate::open(std::function<void()> then) {
  Engine& e = engine();
  GameObject& gate = part(kPanel);
  // Every text is found before anything changes: a gate missing one stays closed.
  TextMesh& q = text(kQuestion);
  std::array<TextMesh*, 3> keys{};
  for (std::size_t i = 0; i < 3; ++i) keys[i] = &text(kAnswers[i]);

  const int a = e.random().range(2, 10), b = e.random().range(2, 10);
  const int right = a * b;
  // The wrong answers are the products a grown-up might slip to, one row or column off:
  // always two different ones (a and b are at least 2, so a x (b - 1) stays positive).
  std::vector<int> near;
  for (int w : {right - a, right + a, right - b, right + b})
    if (std::find(near.begin(), near.end(), w) == near.end()) near.push_back(w);
  const int first = e.random().range(0, static_cast<int>(near.size()));
  const int w1 = near[static_cast<std::size_t>(first)];
  near.erase(near.begin() + first);
  const int w2 = near[static_cast<std::size_t>(e.random().range(0, static_cast<int>(near.size())))];
  right_ = e.random().range(0, 3);
  const std::array<int, 2> wrong = {w1, w2};
  for (std::size_t i = 0, w = 0; i < 3; ++i) answers_[i] = static_cast<int>(i) == right_ ? right : wrong[w++];

  q.setText(question(a, b));
  for (std::size_t i = 0; i < 3; ++i) keys[i]->setText(std::to_string(answers_[i]));
  gate.setActive(true);
  e.pushModal(gate);  // up, it alone answers: over a dialog or a pause panel too
  then_ = std::move(then);
}

void Gate::answer(int index) {
  if (!isOpen()) return;
  std::function<void()> then = std::move(then_);
  then_ = nullptr;
  const bool right = index == right_;
  // The sound waits beside the panel, not in it: found and played whether the panel shows.
  SoundSource* wrongSound = nullptr;
  if (GameObject* wrong = engine().tryFindAny(kWrongSound)) wrongSound = wrong->tryGet<SoundSource>();
  GameObject& panel = part(kPanel);
  panel.setActive(false);
  engine().popModal(panel);
  if (right) {
    if (then) then();
  } else if (wrongSound) {
    wrongSound->play();
  }
}

void Gate::close() {
  then_ = nullptr;
  GameObject& panel = part(kPanel);
  panel.setActive(false);
  engine().popModal(panel);
}

void registerGate(BehaviourRegistry& registry) {
  registry.add<Gate>("Gate")
      .op("answer1", &Gate::answer1)
      .op("answer2", &Gate::answer2)
      .op("answer3", &Gate::answer3)
      .op("close", &Gate::close);
}

}  // namespace snack
