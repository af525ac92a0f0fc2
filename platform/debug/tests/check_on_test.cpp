// Checks switched on, whatever the build says.
#undef QOR_DCHECK_ON
// Must come before the include: check.h supplies its own 0 only when the macro is still undefined.
#define QOR_DCHECK_ON 1
#include "platform/debug/check.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/debug/thread_checker.h"

namespace {

int g_evaluated = 0;
bool Holds(bool value) {
  ++g_evaluated;
  return value;
}

// Halve(8) takes the void branch, since 8 % 2 is 0, and stays constant. Halve(7) would reach
// CheckFailed, which is not constexpr, so it could not stand in a static_assert.
constexpr int Halve(int n) {
  QOR_DCHECK(n % 2 == 0);
  return n / 2;
}
static_assert(Halve(8) == 4, "a check that holds leaves a constant expression constant");

TEST(CheckOn, HoldingConditionIsEvaluatedOnceAndPasses) {
  g_evaluated = 0;
  QOR_DCHECK(Holds(true));
  QOR_DCHECK_MSG(Holds(true), "unused");
  EXPECT_EQ(g_evaluated, 2);
}

// EXPECT_DEATH runs its statement in a child process, so the abort ends the child and the test
// goes on to match its standard error.
TEST(CheckOnDeathTest, FailingConditionReportsWhereAndWhatThenAborts) {
  int answer = 41;
  // The line of the check is the line after the one that takes __LINE__.
  const std::string line = std::to_string(__LINE__ + 1);
  EXPECT_DEATH(QOR_DCHECK(answer == 42),
               "check_on_test\\.cpp:" + line + ": check failed: answer == 42\n");
  EXPECT_DEATH(QOR_DCHECK_MSG(answer > 50, "too small"), "check failed: answer > 50: too small\n");
}

TEST(CheckOnDeathTest, ThreadCheckerOnAnotherThreadAborts) {
  // Runs the death test in a freshly started process rather than a bare fork, because the
  // statement itself starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  qor_platform::ThreadChecker checker;
  QOR_DCHECK_CALLED_ON_VALID_THREAD(checker);
  EXPECT_DEATH(
      {
        std::thread other([&] { QOR_DCHECK_CALLED_ON_VALID_THREAD(checker); });
        other.join();
      },
      "check failed: \\(checker\\)\\.CalledOnValidThread\\(\\): called on the wrong thread");
}

}  // namespace
