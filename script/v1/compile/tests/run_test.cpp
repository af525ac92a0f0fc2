// Scripts of the first language compiled and run end to end through the
// calculation centre's entries, with a recording client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/calc/calculate_center.h"
#include "script/v1/tests/v1_support.h"

namespace qor_script_v1_test {
namespace {

using qor_calculate::CalculateCenter;
using Notices = std::vector<std::string>;

CalculateCenter* Center() { return CalculateCenter::GetInstance(); }

// Counts Release besides the notices.
class Client : public RecordingClient {
 public:
  void Release() override { ++releases; }
  int releases = 0;
};

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Center()->Init(nullptr)); }
  void TearDown() override { Center()->UnInit(); }

  // The notices of a synchronous run of text, and whether it succeeded.
  Notices Run(const std::string& text, bool* ok = nullptr, const std::vector<std::string>& names = {},
              const std::vector<std::string>& values = {}) {
    Client client;
    const bool done = Center()->RunScriptSync_v1(text.c_str(), names, values, nullptr, &client);
    if (ok) *ok = done;
    EXPECT_EQ(client.releases, 1);
    return client.Notices();
  }
};

TEST_F(RunTest, ForLoopPrints) {
  bool ok = false;
  EXPECT_EQ(Run("for i = 1 to 3 do Print(i);", &ok),
            (Notices{"compile", "compiled", "begin", "print:1", "print:2", "print:3", "end:1"}));
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace qor_script_v1_test
