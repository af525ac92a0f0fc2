// C streams over the file layer's opens: system names, creation and cutting,
// and the sharing rules held until fclose.
#include "platform/file/stdio_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file/file.h"
#include "platform/file/file_error.h"
#include "platform/testing/scratch_test.h"
#include "platform/win/last_error.h"

namespace {

using qor_platform::OpenStdioFile;
using qor_platform::StdioAccess;
using StdioFileTest = qor_test::ScratchTest;

TEST_F(StdioFileTest, ReadsAndWritesBySystemNames) {
  // "誠\报.txt" in GBK, whose first trail byte is "\".
  Write("\xE8\xAA\xA0/\xE6\x8A\xA5.txt", "old text");
  // The byte 5C occurs here both as a separator and as the second half of a character, so
  // splitting the name byte by byte would look for the wrong folder.
  const std::string name = path() + "\\\xD5\x5C\\\xB1\xA8.txt";
  FILE* in = OpenStdioFile(name, StdioAccess::kRead);
  ASSERT_NE(in, nullptr);
  // Zeroed and longer than the text, so the 8 bytes read are followed by the terminator that the
  // string comparison needs.
  char buffer[16] = {};
  EXPECT_EQ(fread(buffer, 1, sizeof buffer, in), 8u);
  EXPECT_STREQ(buffer, "old text");
  EXPECT_EQ(fclose(in), 0);

  // Without the cut, writing three bytes over "old text" would leave "new text".
  FILE* out = OpenStdioFile(name, StdioAccess::kWrite);  // cut to 0
  ASSERT_NE(out, nullptr);
  fputs("new", out);
  // The text may sit in the stream's buffer until now, so a failed write could first show in this
  // result.
  EXPECT_EQ(fclose(out), 0);
  EXPECT_EQ(Read("\xE8\xAA\xA0/\xE6\x8A\xA5.txt"), "new");

  FILE* made = OpenStdioFile(path() + "/made.txt", StdioAccess::kWrite);
  ASSERT_NE(made, nullptr);
  // Nothing is written, so the open alone has to create the file.
  fclose(made);
  EXPECT_TRUE(Exists("made.txt"));
}

TEST_F(StdioFileTest, FailuresSayWhyAndSharingHoldsUntilClose) {
  EXPECT_EQ(OpenStdioFile(path() + "/missing.txt", StdioAccess::kRead), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);

  Write("held.txt", "x");
  {
    // Lives only in this block: its open must be gone before the stream below asks to write.
    win::File holder;  // shares nothing
    ASSERT_TRUE(holder.Open(Path("held.txt"), win::GENERIC_READ, 0, win::OPEN_EXISTING));
    EXPECT_EQ(OpenStdioFile(Path("held.txt"), StdioAccess::kRead), nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
  }
  FILE* writer = OpenStdioFile(Path("held.txt"), StdioAccess::kWrite);
  ASSERT_NE(writer, nullptr);
  win::File other;
  // The stream shares reading only.
  EXPECT_FALSE(other.Open(Path("held.txt"), win::GENERIC_WRITE,
                          win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, win::OPEN_EXISTING));
  // The reader has to share writing, since the stream is already open for it.
  EXPECT_TRUE(other.Open(Path("held.txt"), win::GENERIC_READ,
                         win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, win::OPEN_EXISTING));
  other.Close();
  fclose(writer);
  // Needs the stream's hold to be gone: the same access was refused while the stream was open.
  EXPECT_TRUE(other.Open(Path("held.txt"), win::GENERIC_WRITE, win::FILE_SHARE_READ, win::OPEN_EXISTING));
}

}  // namespace
