// Tables of formulas and a piece of the Lua text each must generate.
#pragma once

#include <gtest/gtest.h>

#include "translate_support.h"

namespace exprfront_test {

// The first line of every loop's body: the step count and the cancel check.
#define QOR_LOOP_STEP "if QOR_STEPS<1 then QOR_STEPS=QOR_CANCEL() end QOR_STEPS=QOR_STEPS-1\n"

struct TextCase {
  const char* formula;
  const char* text;  // a piece of the generated body, result blocks renumbered
};

inline void ExpectPieces(const TextCase* begin, const TextCase* end) {
  for (const TextCase* c = begin; c != end; ++c) {
    Translation t = Translate(c->formula);
    ASSERT_TRUE(t.ok) << c->formula << "\n" << t.Reports();
    EXPECT_NE(t.Body().find(c->text), std::string::npos)
        << c->formula << "\nwants: " << c->text << "\nin:\n" << t.Body();
  }
}

}  // namespace exprfront_test
