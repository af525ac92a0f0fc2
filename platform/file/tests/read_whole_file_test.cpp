// Whole files read in one call: every byte, or false with the reason.
#include "platform/file/read_whole_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file/file_error.h"
#include "platform/testing/scratch_test.h"

namespace {

class ReadWholeFileTest : public qor_test::ScratchTest {
 protected:
  // Bytes that differ from block to block, so a block read twice or skipped shows.
  static std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 65536);
    return s;
  }
};

TEST_F(ReadWholeFileTest, ReadsEveryByteOfFilesOfAnySize) {
  const size_t block = 64 * 1024;
  for (size_t n : {size_t{0}, size_t{1}, block - 1, block, block + 1, 3 * block + 17}) {
    SCOPED_TRACE(n);
    std::string want = Pattern(n);
    Write("f.bin", want);
    std::string got = "left over";
    ASSERT_TRUE(qor_platform::ReadWholeFile(Path("f.bin"), &got, qor_platform::kAnyFileSize));
    EXPECT_EQ(got.size(), n);
    EXPECT_TRUE(got == want);
    got = "left over";
    ASSERT_TRUE(qor_platform::ReadWholeNativeFile(Path("f.bin"), &got, qor_platform::kAnyFileSize));
    EXPECT_TRUE(got == want);
  }
}

TEST_F(ReadWholeFileTest, NamesAreSystemNames) {
  // "誠\报.txt" in GBK: the trail byte of 誠 is "\", which does not split the
  // name; on disk the name is UTF-8 under a real folder.
  Write("\xE8\xAA\xA0/\xE6\x8A\xA5.txt", "gbk");
  std::string got;
  ASSERT_TRUE(qor_platform::ReadWholeFile(path() + "\\\xD5\x5C\\\xB1\xA8.txt", &got, 100));
  EXPECT_EQ(got, "gbk");
  ASSERT_TRUE(qor_platform::ReadWholeNativeFile(Path("\xE8\xAA\xA0/\xE6\x8A\xA5.txt"), &got, 100));
  EXPECT_EQ(got, "gbk");
}

TEST_F(ReadWholeFileTest, FailuresSayWhy) {
  Write("sub/there.txt", "x");
  Write("held.txt", "held");
  win::File holder;
  ASSERT_TRUE(holder.Open(Path("held.txt"), win::GENERIC_READ, 0, win::OPEN_EXISTING));
  struct Case {
    std::string name;
    win::DWORD error;
  } cases[] = {
      {Path("missing.txt"), win::ERROR_FILE_NOT_FOUND},
      {Path("none/missing.txt"), win::ERROR_PATH_NOT_FOUND},
      {Path("sub"), win::ERROR_ACCESS_DENIED},  // a folder
      {Path("held.txt"), win::ERROR_SHARING_VIOLATION},
      {"", win::ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    std::string got = "left over";
    EXPECT_FALSE(qor_platform::ReadWholeFile(c.name, &got, qor_platform::kAnyFileSize)) << c.name;
    EXPECT_EQ(win::GetLastError(), c.error) << c.name;
    EXPECT_EQ(got, "") << c.name;
  }
  // A reader that shares nothing is refused by a holder that reads, and one
  // that shares reading only is let in.
  std::string got;
  holder.Close();
  ASSERT_TRUE(holder.Open(Path("held.txt"), win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING));
  EXPECT_FALSE(qor_platform::ReadWholeFile(Path("held.txt"), &got, 100, 0));
  EXPECT_TRUE(qor_platform::ReadWholeFile(Path("held.txt"), &got, 100, win::FILE_SHARE_READ));
  EXPECT_EQ(got, "held");
}

TEST_F(ReadWholeFileTest, AFileOverTheLimitIsNotRead) {
  Write("big.bin", Pattern(100000));
  std::string got = "left over";
  EXPECT_FALSE(qor_platform::ReadWholeFile(Path("big.bin"), &got, 99999));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_TOO_LARGE);
  EXPECT_EQ(got, "");
  EXPECT_TRUE(qor_platform::ReadWholeFile(Path("big.bin"), &got, 100000));
  EXPECT_EQ(got.size(), 100000u);
  Write("empty", "");
  EXPECT_TRUE(qor_platform::ReadWholeFile(Path("empty"), &got, 0));
  EXPECT_EQ(got, "");
  EXPECT_FALSE(qor_platform::ReadWholeFile(Path("big.bin"), &got, 0));
  // A file whose size says nothing of its bytes (size 0 here) is held to the
  // limit while it is read.
  EXPECT_FALSE(qor_platform::ReadWholeNativeFile("/proc/self/maps", &got, 10));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_TOO_LARGE);
  EXPECT_EQ(got, "");
  EXPECT_TRUE(qor_platform::ReadWholeNativeFile("/proc/self/maps", &got, qor_platform::kAnyFileSize));
  EXPECT_GT(got.size(), 10u);
}

}  // namespace
