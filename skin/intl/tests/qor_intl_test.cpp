// The language catalogue: which file each language loads, how damaged files
// read, what untranslated and empty texts give, and the prefix and line-end
// helpers. The catalogue is process-wide and reads the module folder once:
// every case runs in its own process (own_process.h).
#include "skin/intl/qor_intl.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "platform/testing/own_process.h"
#include "platform/testing/scratch_test.h"
#include "skin/intl/mox_reader_internal.h"
#include "skin/intl/tests/mox_support.h"

namespace {

// The pattern names the fixture's cases. The other two suites call only static functions without
// the catalogue, or the reader with a map of their own.
QOR_OWN_PROCESS("QorIntlTest.*");

using mox_test::Mox;
using mox_test::Word;
using qor_skin::QorIntl;

// Sets the module folder before the test body first calls PreparePackage, which is where the
// folder is read.
class QorIntlTest : public qor_test::ScratchTest {
 protected:
  QorIntlTest() { setenv("QOR_MODULE_DIR", (dir_ + "/").c_str(), 1); }

  void WriteCatalogue(const std::string& language, const std::string& bytes) {
    Write("locale/" + language + "/LC_MESSAGES/default.mox", bytes);
  }

  // Initialised before the constructor's body sets the variable, which works because creating
  // QorIntl reads no folder.
  QorIntl& intl_ = QorIntl::Instance();
};

TEST_F(QorIntlTest, EachLanguageLoadsItsOwnFile) {
  // Holds only in a fresh process, as the language would otherwise be left from an earlier case.
  EXPECT_EQ(intl_.GetPackageLanguage(), QorIntl::kNone);
  EXPECT_STREQ(intl_.GetText("Open"), "Open");  // nothing prepared yet
  WriteCatalogue("zh_CN", Mox({{"Open", u8"打开"}, {"Close", u8"关闭"}}));
  WriteCatalogue("zh_TW", Mox({{"Open", u8"開啟"}}));
  WriteCatalogue("en", Mox({{"Open", "Open..."}}));

  intl_.PreparePackage(QorIntl::kNone, "default");  // the code page, 936
  EXPECT_EQ(intl_.GetPackageLanguage(), QorIntl::kChineseSimplified);
  EXPECT_EQ(std::string(intl_.GetText("Open")), u8"打开");
  EXPECT_EQ(std::string(intl_.GetText("Close")), u8"关闭");

  intl_.PreparePackage(QorIntl::kChineseTraditional, "default");
  EXPECT_EQ(std::string(intl_.GetText("Open")), u8"開啟");
  // The traditional file has no "Close", so an answer in simplified Chinese would mean the map had
  // not been emptied.
  EXPECT_STREQ(intl_.GetText("Close"), "Close");  // the earlier catalogue is gone

  // The English default file would answer "Open..."; the plain "Open" below shows that neither it
  // nor the earlier language's texts are in use.
  intl_.PreparePackage(QorIntl::kEnglish, "other");  // no such file
  EXPECT_EQ(intl_.GetPackageLanguage(), QorIntl::kEnglish);
  EXPECT_STREQ(intl_.GetText("Open"), "Open");
  // A number outside the enumeration is treated like kNone and falls back to the code page.
  intl_.PreparePackage(static_cast<QorIntl::LanguageName>(9), "default");
  EXPECT_EQ(intl_.GetPackageLanguage(), QorIntl::kChineseSimplified);
  // The file for English exists, so getting "Open" and not "Open..." proves that a null domain
  // loads nothing.
  intl_.PreparePackage(QorIntl::kEnglish, nullptr);
  EXPECT_STREQ(intl_.GetText("Open"), "Open");
}

// The rows with 0, 7 and -1 follow the code page. In the rows with 1, 2 and 3 the code page points
// to another language, so they show that the given one wins.
TEST(QorIntlChoice, TheCodePageChoosesOnlyWhenNoLanguageIsGiven) {
  struct Case {
    int language;
    win::UINT code_page;
    QorIntl::LanguageName chosen;
  };
  // clang-format off
  const Case cases[] = {
      {0, 936, QorIntl::kChineseSimplified}, {0, 54936, QorIntl::kChineseSimplified},
      {0, 950, QorIntl::kChineseTraditional}, {0, 1252, QorIntl::kEnglish}, {0, 65001, QorIntl::kEnglish},
      {7, 950, QorIntl::kChineseTraditional}, {-1, 936, QorIntl::kChineseSimplified},
      {1, 936, QorIntl::kEnglish}, {3, 936, QorIntl::kChineseTraditional}, {2, 1252, QorIntl::kChineseSimplified},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(QorIntl::ChooseLanguage(c.language, c.code_page), c.chosen)
        << c.language << " " << c.code_page;
  EXPECT_EQ(QorIntl::GetCodePage(), 936u);
  EXPECT_STREQ(QorIntl::LanguageFolder(QorIntl::kChineseTraditional), "zh_TW");
}

// Each case reads into an empty map and compares all of it, so a pair that should have been
// dropped fails the case just as a missing one does.
TEST(MoxReader, DamagedFilesKeepThePairsBeforeTheDamage) {
  using Catalogue = qor_skin::MoxCatalogue;
  struct Case {
    const char* what;
    std::string bytes;
    bool is_catalogue;
    Catalogue pairs;
  };
  // Written without the end mark so that a case can append its own damage where a third pair would
  // begin. For example, a text length of 5 with only "xy" left is refused, and "c" is not stored
  // although its key was read in full.
  const std::string two = Mox({{"a", "1"}, {"b", "2"}}, false);
  // Literals with zero bytes inside are given an explicit length, as std::string would otherwise
  // stop at the first zero. The size limit is tried from both sides: nine bytes fail, while the
  // header and an end mark make 6 + 4 = 10 and pass.
  const Case cases[] = {
      {"duplicates: the second wins", Mox({{"k", "first"}, {"k", "second"}}), true, {{"k", "second"}}},
      {"a wrong sixth header byte", "mox1.1" + Word(1) + "k" + Word(0) + Word(0), false, {}},
      {"nine bytes", std::string("mox1.0\0\0\0", 9), false, {}},
      {"the smallest catalogue", Mox({}), true, {}},
      {"a text running past the end",
       two + Word(1) + "c" + Word(5) + "xy",
       true,
       {{"a", "1"}, {"b", "2"}}},
      {"a file ending after a key", two + Word(1) + "c", true, {{"a", "1"}, {"b", "2"}}},
      {"a key running past the end", two + Word(9) + "c", true, {{"a", "1"}, {"b", "2"}}},
      {"a negative key length", two + Word(-1) + "c", true, {{"a", "1"}, {"b", "2"}}},
      {"a negative text length", two + Word(1) + "c" + Word(-2), true, {{"a", "1"}, {"b", "2"}}},
      {"an empty text", Mox({{"k", ""}}), true, {{"k", ""}}},
      {"zero bytes cut", Mox({{std::string("k\0x", 3), std::string("v\0w", 3)}}), true, {{"k", "v"}}},
      {"after the end mark", Mox({{"a", "1"}}) + Word(1) + "b" + Word(1) + "2", true, {{"a", "1"}}},
      {"no end mark", two, true, {{"a", "1"}, {"b", "2"}}},
  };
  for (const Case& c : cases) {
    Catalogue got;
    EXPECT_EQ(qor_skin::ReadMoxBytes(c.bytes, &got), c.is_catalogue) << c.what;
    EXPECT_EQ(got, c.pairs) << c.what;
  }
}

TEST_F(QorIntlTest, UntranslatedEmptyAndDamagedCatalogues) {
  // The last pair claims 99 bytes of text and has one, so "c" stays untranslated while the two
  // pairs before it load.
  WriteCatalogue("zh_CN", Mox({{"a", "1"}, {"empty", ""}}, false) + Word(1) + "c" + Word(99) + "x");
  intl_.PreparePackage(QorIntl::kChineseSimplified, "default");
  EXPECT_STREQ(intl_.GetText("a"), "1");
  // A known key with an empty text gives the empty text, not the key.
  EXPECT_STREQ(intl_.GetText("empty"), "");
  EXPECT_STREQ(intl_.GetText("c"), "c");
  const char* missing = "missing";
  // Compares the pointers, not the characters: an unknown message comes back as the caller's own
  // string, without a copy.
  EXPECT_EQ(intl_.GetText(missing), missing);  // the message itself
  EXPECT_STREQ(intl_.GetText(nullptr), "");
  EXPECT_STREQ(intl_.GetText(""), "");

  // Five bytes are too few for a catalogue. The "1" for "a" is gone all the same, because the map
  // is emptied before the file is read.
  WriteCatalogue("zh_CN", "mox1.");
  intl_.PreparePackage(QorIntl::kChineseSimplified, "default");
  EXPECT_STREQ(intl_.GetText("a"), "a");
  Write("locale/zh_CN/LC_MESSAGES/default.mox/inside", "");  // a folder
  intl_.PreparePackage(QorIntl::kChineseSimplified, "default");
  EXPECT_STREQ(intl_.GetText("a"), "a");
}

TEST_F(QorIntlTest, PrefixesAndLineEnds) {
  WriteCatalogue("zh_CN", Mox({{"path", u8"菜单|文件|打开"}, {"lines", "a\nb"}, {"two", "\n\n"}}));
  intl_.PreparePackage(QorIntl::kChineseSimplified, "default");
  // The separator is looked for in the translation; the key "path" has none itself.
  EXPECT_EQ(std::string(intl_.RemovePrefix("path", '|')), u8"打开");
  EXPECT_EQ(std::string(intl_.RemovePrefix("path", '/')), u8"菜单|文件|打开");
  EXPECT_STREQ(intl_.RemovePrefix("x|y", '|'), "y");  // untranslated

  // Starts with old content to show that it is replaced and not added to.
  std::string out = "old";
  EXPECT_STREQ(intl_.LF2CRLF("lines", out), "a\r\nb");
  EXPECT_EQ(out, "a\r\nb");
  EXPECT_STREQ(intl_.LF2CRLF("two", out), "\r\n\r\n");

  // The full text of "lines" is 4 bytes and a zero, so 5 is the smallest size that holds it all.
  // For "two" and size 4, the first pair uses 2 of the 3 usable bytes and the second no longer
  // fits.
  struct Case {
    const char* message;
    int size;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {"lines", 1, ""}, {"lines", 2, "a"}, {"lines", 3, "a"}, {"lines", 4, "a\r\n"}, {"lines", 5, "a\r\nb"},
      {"lines", 50, "a\r\nb"}, {"two", 4, "\r\n"}, {nullptr, 4, ""}, {"plain", 3, "pl"},
  };
  // clang-format on
  for (const Case& c : cases) {
    char buffer[64];
    // Fills the buffer with a marker, so the byte just after the given size shows whether the call
    // wrote too far. The buffer must stay larger than the largest size in the table, 50.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_STREQ(intl_.LF2CRLF(c.message, buffer, c.size), c.text) << c.size;
    EXPECT_EQ(buffer[c.size], 'Z') << "wrote past the size " << c.size;
  }
}

}  // namespace
