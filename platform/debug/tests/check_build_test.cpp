// The build's own setting: checks are on in the sanitizer and Debug builds.
#include "platform/debug/check.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckBuild, ChecksAreOnExactlyInSanitizerAndDebugBuilds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(NDEBUG)
  EXPECT_EQ(QOR_DCHECK_ON, 1);
#else
  EXPECT_EQ(QOR_DCHECK_ON, 0);
#endif
}

}  // namespace
