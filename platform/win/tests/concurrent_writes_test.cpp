// Threads that change one settings file or one profile file at once lose no change.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/testing/scratch_folder.h"
#include "platform/win/profile.h"
#include "platform/win/settings.h"

namespace {

// Gives a case its own scratch folder and points the settings at a file inside it. The variable is
// set before the case starts its threads and removed after they are joined, because changing the
// environment while other threads read it is a data race.
class ConcurrentWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.path();
    ::setenv("QOR_SETTINGS_FILE", (dir_ + "/settings.reg").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QOR_SETTINGS_FILE");
  }
  qor_test::ScratchFolder scratch_{"qor_concurrent"};
  std::string dir_;
};

// 4 threads with 25 writes make 100 entries, the total that both cases expect.
constexpr int kThreads = 4, kWrites = 25;

// The threads open the same key through handles of their own and write names that do not clash,
// t0_0 to t3_24. A missing name therefore means that one thread's rewrite of the file dropped
// another's change.
TEST_F(ConcurrentWrites, SettingsKeepEveryValue) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      win::HKEY key = 0;
      ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Software\\Shared", win::KEY_ALL_ACCESS,
                                    &key, nullptr), 0);
      for (uint32_t i = 0; i < kWrites; ++i) {
        std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
        ASSERT_EQ(win::RegSetValueEx(key, name.c_str(), win::REG_DWORD, &i, 4), 0);
      }
      win::RegCloseKey(key);
    });
  }
  for (std::thread& t : threads) t.join();
  win::HKEY key = 0;
  ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "Software\\Shared", 0, win::KEY_READ, &key), 0);
  std::string name;
  win::DWORD count = 0;
  while (win::RegEnumValue(key, count, &name, nullptr) == 0) ++count;
  // The count served as the index too, so it stops at the first index without a value: 100 when
  // nothing was lost.
  EXPECT_EQ(count, static_cast<win::DWORD>(kThreads * kWrites));
  win::RegCloseKey(key);
}

TEST_F(ConcurrentWrites, ProfileKeepsEveryKey) {
  std::string file = dir_ + "/shared.ini";
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &file] {
      for (int i = 0; i < kWrites; ++i) {
        std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
        ASSERT_TRUE(win::WritePrivateProfileString("s", key.c_str(), "1", file.c_str()));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // A null key name asks for the names of all keys in the section, returned in one string with a
  // zero after each name. Counting the zeros therefore counts the keys.
  std::string keys = win::GetPrivateProfileString("s", nullptr, "", file.c_str());
  size_t zeros = 0;
  for (char c : keys) zeros += c == '\0';
  EXPECT_EQ(zeros, static_cast<size_t>(kThreads * kWrites));
}

}  // namespace
