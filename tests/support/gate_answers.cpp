#include "support/gate_answers.hpp"

#include <algorithm>
#include <regex>

#include "shell/gate.hpp"

namespace snack::test {

int gateProduct(const Headless& h) {
  static const std::vector<std::string> words = {"zero", "one", "two", "three", "four",
                                                 "five", "six", "seven", "eight", "nine"};
  std::smatch m;
  const std::string q = h.get<TextMesh>(Gate::kQuestion).text();
  if (!std::regex_match(q, m, std::regex("What is (\\w+) times (\\w+)\\?"))) return -1;
  auto n = [&](const std::string& w) {
    const auto it = std::find(words.begin(), words.end(), w);
    return it == words.end() ? -1000 : static_cast<int>(it - words.begin());
  };
  return std::max(-1, n(m[1]) * n(m[2]));
}

void typeOnGate(Headless& h, const std::string& digits) {
  for (char d : digits) h.tap(Gate::kKeys.at(static_cast<std::size_t>(d - '0')));
}

void answerGate(Headless& h, bool right) {
  const int product = gateProduct(h);
  ASSERT_GE(product, 10) << h.get<TextMesh>(Gate::kQuestion).text();
  // One more has as many digits: products stop at 81.
  typeOnGate(h, std::to_string(right ? product : product + 1));
}

}  // namespace snack::test
