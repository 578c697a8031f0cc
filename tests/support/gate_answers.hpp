#pragma once
// The grown-ups' gate as a grown-up answers it: reading the question's words, typing the digits.
#include <string>

#include "support/headless.hpp"

namespace snack::test {

/// The product the gate's question asks for, read from its words; -1 when it is not a question.
int gateProduct(const Headless& h);
/// Types digits on the gate's keypad, one tap a key.
void typeOnGate(Headless& h, const std::string& digits);
/// Types the right answer, or a wrong one of as many digits.
void answerGate(Headless& h, bool right = true);

}  // namespace snack::test
