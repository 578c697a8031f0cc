#pragma once
// The grown-ups' gate as a grown-up answers it: reading the question's words, typing the digits.
#include <string>

#include "support/headless.hpp"

namespace snack::test {

/// The product a gate's question in `language` asks for, read from its number words as a
/// grown-up reads them; -1 when it does not name two of them.
int productOf(const std::string& question, const std::string& language);
/// The product the gate's question asks for, in the language the game speaks.
int gateProduct(const Headless& h);
/// Types digits on the gate's keypad, one tap a key.
void typeOnGate(Headless& h, const std::string& digits);
/// Types the right answer, or a wrong one of as many digits.
void answerGate(Headless& h, bool right = true);

}  // namespace snack::test
