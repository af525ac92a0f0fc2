// Checks switched off, whatever the build says: still compiled, never evaluated.
#undef QOR_DCHECK_ON
#define QOR_DCHECK_ON 0
#include "platform/debug/check.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/debug/thread_checker.h"

namespace {

int g_evaluated = 0;
bool Counted(bool value) {
  ++g_evaluated;
  return value;
}
const char* CountedText() {
  ++g_evaluated;
  return "text";
}

// Counted is not constexpr: evaluating the check would make this no constant.
constexpr int Checked(int n) {
  QOR_DCHECK(Counted(n > 0));
  return n;
}
static_assert(Checked(-1) == -1, "a check that is off is never evaluated");

TEST(CheckOff, ConditionAndMessageAreNotEvaluatedAndFalseDoesNotAbort) {
  g_evaluated = 0;
  QOR_DCHECK(Counted(false));
  QOR_DCHECK_MSG(Counted(false), CountedText());
  EXPECT_EQ(g_evaluated, 0);
}

TEST(CheckOff, ThreadCheckIsNotEvaluatedSoItNeitherAbortsNorBinds) {
  qor_platform::ThreadChecker checker;
  checker.DetachFromThread();
  std::thread other([&] { QOR_DCHECK_CALLED_ON_VALID_THREAD(checker); });
  other.join();
  EXPECT_TRUE(checker.CalledOnValidThread()) << "the check on the other thread must not have bound it";
}

}  // namespace
