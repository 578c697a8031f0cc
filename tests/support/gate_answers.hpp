#pragma once
// The grown-ups' gate as a grown-up answers it: reading the question's words.
#include "support/headless.hpp"

namespace snack::test {

/// The product the gate's question asks for, read from its words; -1 when it is not a question.
int gateProduct(const Headless& h);
/// The index (0-2) of the answer key that shows that product; -1 when none does.
int rightGateKey(const Headless& h);
/// Taps the right answer key, or a wrong one.
void answerGate(Headless& h, bool right = true);

}  // namespace snack::test
