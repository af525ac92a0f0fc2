// The name of the user the process runs as, against the system's own answer.
#include "platform/win/user_name.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/win/last_error.h"
#include "platform/win/module.h"

namespace {

// Asks the id command for the name. Failure to start it or to read a line gives an empty string,
// which the caller's assertion catches.
std::string Whoami() {
  FILE* pipe = popen("id -un", "r");
  if (!pipe) return {};
  char line[256] = {};
  if (!fgets(line, sizeof line, pipe)) line[0] = 0;
  pclose(pipe);
  std::string out = line;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(UserName, IsTheProcessOwnersWithTheSizeConventions) {
  const std::string expected = Whoami();
  ASSERT_FALSE(expected.empty());
  // The size includes the terminating zero, so a name of five bytes needs 6.
  const win::DWORD needed = static_cast<win::DWORD>(expected.size() + 1);

  win::DWORD size = 0;
  EXPECT_FALSE(win::GetUserName(nullptr, &size));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, needed);

  // One byte short is refused as a whole: the text stays as it was, and size is raised to the
  // needed count.
  char small[260] = "untouched";
  size = needed - 1;
  EXPECT_FALSE(win::GetUserName(small, &size));
  EXPECT_STREQ(small, "untouched");
  EXPECT_EQ(size, needed);

  char name[260];
  size = sizeof name;
  ASSERT_TRUE(win::GetUserName(name, &size));
  EXPECT_EQ(name, expected);
  EXPECT_EQ(size, needed);

  // Without a size pointer the call fails even with a usable buffer.
  EXPECT_FALSE(win::GetUserName(name, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
}

}  // namespace
