/*
 * Works out the answer from the words on screen, then finds the key that shows it, so tests can
 * pass or fail the gate whatever question it asks.
 */
#include "support/gate_answers.hpp"

#include <algorithm>
#include <regex>

#include "shell/gate.hpp"

namespace snack::test {

int gateProduct(const Headless& h) {
  static const std::vector<std::string> words = {"zero", "one", "two", "three", "four",
                                                 "five", "six", "seven", "eight", "nine"};
  std::smatch m;
  // Kept in a variable because the match results point into this string.
  const std::string q = h.get<TextMesh>(Gate::kQuestion).text();
  if (!std::regex_match(q, m, std::regex("What is (\\w+) times (\\w+)\\?"))) return -1;
  auto n = [&](const std::string& w) {
    const auto it = std::find(words.begin(), words.end(), w);
    return it == words.end() ? -1000 : static_cast<int>(it - words.begin());
  };
  // "What is six times seven?" gives 42.
  return std::max(-1, n(m[1]) * n(m[2]));
}

int rightGateKey(const Headless& h) {
  for (int i = 0; i < 3; ++i)
    if (std::stoi(h.get<TextMesh>(Gate::kAnswers[static_cast<std::size_t>(i)]).text()) == gateProduct(h)) return i;
  return -1;
}

void answerGate(Headless& h, bool right) {
  const int key = rightGateKey(h);
  ASSERT_NE(key, -1) << h.get<TextMesh>(Gate::kQuestion).text();
  // The wrong key is the next one round: from key 2 it is key 0.
  h.tap(Gate::kAnswers[static_cast<std::size_t>(right ? key : (key + 1) % 3)]);
}

}  // namespace snack::test
