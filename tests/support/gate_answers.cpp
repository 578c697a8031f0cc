#include "support/gate_answers.hpp"

#include <map>
#include <sstream>

#include "shell/gate.hpp"

namespace snack::test {

namespace {
// How each language writes the numbers two to nine, as a grown-up reading the gate knows them:
// written here from the languages themselves, not from the game's tables, so a table that says
// the wrong word fails (docs/languages.md lists them).
const std::map<std::string, std::vector<std::string>, std::less<>>& numberWords() {
  static const std::map<std::string, std::vector<std::string>, std::less<>> words = {
      {"en", {"two", "three", "four", "five", "six", "seven", "eight", "nine"}},
      {"es", {"dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve"}},
      {"fr", {"deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf"}},
      {"de", {"zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun"}},
      {"pt", {"dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove"}},
      {"hi", {"दो", "तीन", "चार", "पाँच", "छह", "सात", "आठ", "नौ"}},
      {"bn", {"দুই", "তিন", "চার", "পাঁচ", "ছয়", "সাত", "আট", "নয়"}},
  };
  return words;
}

// A word of the question without the punctuation around it ("¿", "?").
std::string bare(std::string w) {
  for (const std::string mark : {"¿", "?", "।"}) {
    if (w.rfind(mark, 0) == 0) w.erase(0, mark.size());
    if (w.size() >= mark.size() && w.compare(w.size() - mark.size(), mark.size(), mark) == 0)
      w.erase(w.size() - mark.size());
  }
  return w;
}
}  // namespace

int productOf(const std::string& question, const std::string& language) {
  const auto words = numberWords().find(language);
  if (words == numberWords().end()) return -1;
  std::vector<int> numbers;
  std::istringstream in(question);
  for (std::string w; in >> w;)
    for (std::size_t i = 0; i < words->second.size(); ++i)
      if (bare(w) == words->second[i]) numbers.push_back(static_cast<int>(i) + 2);
  return numbers.size() == 2 ? numbers[0] * numbers[1] : -1;
}

int gateProduct(const Headless& h) {
  return productOf(h.get<TextMesh>(Gate::kQuestion).text(), h.engine().texts().language());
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
