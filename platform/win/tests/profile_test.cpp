// Private-profile files read and written with the Windows rules.
#include "platform/win/profile.h"
#include "platform/testing/scratch_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Each test works on its own t.ini in a scratch folder. The file does not exist until a test
// writes it, and both helpers use binary mode so that line endings and non-ASCII bytes are
// compared exactly as stored.
class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.path();
    file_ = dir_ + "/t.ini";
  }
  // The stream is a temporary, so the text is flushed and the file closed before the next
  // statement reads it.
  void Write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  std::string Read() const {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  qor_test::ScratchFolder scratch_{"qor_profile"};
  std::string dir_, file_;
};

TEST_F(Profile, ReadsValuesAsWindowsDoes) {
  // Each line tries one reading rule: blanks around names and values go, a matched pair of quotes
  // goes but the blanks inside stay, and a quote without a partner is kept. The second section
  // repeats command_center, so a lookup that ignored sections would be caught.
  Write("; comment\r\n"
        "[LISTENPORTS]\r\n"
        "  command_center = 8123  \r\n"
        "quoted=\"  spaced  \"\r\n"
        "single='x'\r\n"
        "half=\"open\r\n"
        "empty=\r\n"
        "bare\r\n"
        "\xD6\xD0\xCE\xC4=\xD6\xB5\n"  // 中文=值, a line ending in "\n" only
        "[Other]\n"
        "command_center=1\n");
  struct Case {
    const char* section;
    const char* key;
    const char* default_value;
    std::string value;
  } cases[] = {
      {"listenports", "COMMAND_CENTER", "d", "8123"},  // names without regard to case
      {"LISTENPORTS", "quoted", "d", "  spaced  "},
      {"LISTENPORTS", "single", "d", "x"},
      {"LISTENPORTS", "half", "d", "\"open"},
      {"LISTENPORTS", "empty", "d", ""},
      {"LISTENPORTS", "bare", "d", ""},
      {"LISTENPORTS", "\xD6\xD0\xCE\xC4", "d", "\xD6\xB5"},
      {"LISTENPORTS", "missing", "fallback  ", "fallback"},  // the default's blanks dropped
      {"LISTENPORTS", "missing", nullptr, ""},
      {"Nowhere", "command_center", "d", "d"},
      {"Other", "command_center", "d", "1"},
  };
  for (const Case& c : cases) {
    char buf[64];
    win::DWORD n = win::GetPrivateProfileString(c.section, c.key, c.default_value, buf, sizeof buf,
                                           file_.c_str());
    // Building the string from the returned length checks the count and the bytes together; the
    // terminating zero is not part of that count.
    EXPECT_EQ(std::string(buf, n), c.value) << c.section << "/" << c.key;
    EXPECT_EQ(buf[n], '\0');
  }
}

// A single value and a list are cut differently. With size 4, "abcdef" leaves three characters and
// one zero, so the result is 3. A list ends in two zeros, so size 6 leaves "a", a zero and "bb",
// and the result is 4.
TEST_F(Profile, CutValuesAndListsReportTheWindowsLengths) {
  Write("[a]\nkey=abcdef\nk2=1\n[bb]\n[ccc]\n");
  char buf[16];
  struct Case {
    const char* section;
    const char* key;
    win::DWORD size;
    win::DWORD result;
    std::string bytes;  // the buffer up to the result, zeros included
  } cases[] = {
      {"a", "key", 4, 3, "abc"},            // cut: size - 1
      {"a", "key", 7, 6, "abcdef"},
      {"a", "key", 1, 0, ""},
      {nullptr, nullptr, 16, 9, std::string("a\0bb\0ccc\0\0", 10)},
      {nullptr, nullptr, 6, 4, std::string("a\0bb", 4)},   // cut list: size - 2
      {"a", nullptr, 16, 7, std::string("key\0k2\0", 7)},
      {"a", nullptr, 5, 3, std::string("key", 3)},
      {"none", nullptr, 16, 0, ""},
  };
  for (const Case& c : cases) {
    // The filler makes sure that a zero found later was written by the call and not left in the
    // buffer.
    std::memset(buf, 'x', sizeof buf);
    win::DWORD n = win::GetPrivateProfileString(c.section, c.key, "", buf, c.size, file_.c_str());
    EXPECT_EQ(n, c.result) << (c.section ? c.section : "-") << " size " << c.size;
    EXPECT_EQ(std::string(buf, std::min<size_t>(c.bytes.size(), c.size)), c.bytes);
    if (c.size > 0) {
      EXPECT_EQ(buf[std::min(n, c.size - 1)], '\0');
    }
  }
  // The overload that returns a string leaves out the list's closing zero: 9 bytes here, against
  // 10 in the buffer above.
  EXPECT_EQ(win::GetPrivateProfileString(nullptr, nullptr, "", file_.c_str()),
            std::string("a\0bb\0ccc\0", 9));
}

TEST_F(Profile, IntegersAreTheLeadingDigits) {
  // Reading stops at the first character that is no digit, so "17xyz" gives 17, while "abc" gives
  // 0 because the key exists. An empty value counts as missing and gives the default 99.
  // 4294967297 is 2^32 + 1 and wraps to 1.
  Write("[n]\na=42\nb=  17xyz\nc=-5\nd=abc\ne=\nf=0x1F\ng=+8\nh=4294967297\n");
  struct Case {
    const char* key;
    win::UINT value;
  } cases[] = {{"a", 42}, {"b", 17},  {"c", static_cast<win::UINT>(-5)}, {"d", 0}, {"e", 99},
               {"f", 31}, {"g", 8},   {"h", 1},                     {"missing", 99}};
  for (const Case& c : cases)
    EXPECT_EQ(win::GetPrivateProfileInt("N", c.key, 99, file_.c_str()), c.value) << c.key;
}

TEST_F(Profile, WritesKeepTheRestOfTheFile) {
  Write("; keep me\n[a]\nX=1\n\n[b]\ny=2\n");
  ASSERT_TRUE(win::WritePrivateProfileString("A", "x", "10", file_.c_str()));   // replaces, keeps "X"
  ASSERT_TRUE(win::WritePrivateProfileString("a", "z", "3", file_.c_str()));    // after a's last key
  ASSERT_TRUE(win::WritePrivateProfileString("c", "w", "4", file_.c_str()));    // a new section
  ASSERT_TRUE(win::WritePrivateProfileString("b", "y", nullptr, file_.c_str()));  // deletes the key
  ASSERT_TRUE(win::WritePrivateProfileString("b", "none", nullptr, file_.c_str()));
  // Untouched lines keep their "\n" while added ones end in "\r\n". The new key z goes before the
  // blank line that closes its section, and [b] stays although its last key is gone.
  EXPECT_EQ(Read(), "; keep me\n[a]\nX=10\nz=3\r\n\n[b]\n[c]\r\nw=4\r\n");
  // A null key removes the header, the keys and the blank line after them, but not the comment
  // above the section.
  ASSERT_TRUE(win::WritePrivateProfileString("A", nullptr, nullptr, file_.c_str()));  // the section
  EXPECT_EQ(Read(), "; keep me\n[b]\n[c]\r\nw=4\r\n");
  EXPECT_FALSE(win::WritePrivateProfileString(nullptr, "k", "v", file_.c_str()));

  std::string fresh = dir_ + "/new.ini";
  ASSERT_TRUE(win::WritePrivateProfileString("flag", "flag", "tag1", fresh.c_str()));
  char buf[51];
  EXPECT_EQ(win::GetPrivateProfileString("flag", "flag", "", buf, sizeof buf, fresh.c_str()), 4u);
  EXPECT_STREQ(buf, "tag1");
}

TEST_F(Profile, BareNamesLiveBesideTheSettingsFile) {
  ::setenv("QOR_SETTINGS_FILE", (dir_ + "/cfg/settings.reg").c_str(), 1);
  // Only a bare name moves to the settings folder; one with a separator comes back unchanged.
  EXPECT_EQ(qor_platform::ProfilePath("listenports.ini"), dir_ + "/cfg/listenports.ini");
  EXPECT_EQ(qor_platform::ProfilePath("sub\\x.ini"), "sub\\x.ini");
  system(("mkdir -p " + dir_ + "/cfg").c_str());
  ASSERT_TRUE(win::WritePrivateProfileString("s", "k", "v", "bare.ini"));
  std::ifstream in(dir_ + "/cfg/bare.ini");
  EXPECT_TRUE(in.good());
  ::unsetenv("QOR_SETTINGS_FILE");
}

}  // namespace
