// Text files in UTF-16 with their mark, read as GBK lines.
#include "components/watchlistport/stdio_file_ex_internal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/exception.h"
#include "platform/text/code_page.h"
#include "watchlist_fixture.h"

namespace {

using mfc::CFile;
using watchlistport::CStdioFileEx;

// Writes each unit low byte first and adds no mark, so callers put FF FE in front: U+81EA becomes
// the bytes EA 81.
std::string Utf16Bytes(std::u16string_view text) {
  std::string bytes;
  for (char16_t u : text) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

// Reads the whole file through ReadString; `type` is typeText or typeBinary and is joined to
// modeRead. The lines come back without their line ends.
std::vector<std::string> Lines(const std::string& path, unsigned type) {
  CStdioFileEx f;
  EXPECT_TRUE(f.Open(path.c_str(), CFile::modeRead | type));
  std::vector<std::string> lines;
  mfc::CString line;
  while (f.ReadString(line)) lines.push_back(line.str());
  return lines;
}

TEST(CStdioFileEx, TheMarkMakesAFileUtf16EvenInTextMode) {
  qor_test::ScratchFolder dir("qor_stdioex");
  // The text covers CR LF, a bare LF, an empty line and a last line without an end. The final 41
  // is half a unit and must not show up in "last".
  dir.Write("u.txt", "\xFF\xFE" + Utf16Bytes(u"自选股\r\nSH600000\n\r\nlast") + "\x41");
  dir.Write("a.txt", "自选股\r\nSH600000\n");
  ASSERT_TRUE(CStdioFileEx::IsFileUnicode(dir / "u.txt"));
  EXPECT_FALSE(CStdioFileEx::IsFileUnicode(dir / "a.txt"));
  EXPECT_FALSE(CStdioFileEx::IsFileUnicode(dir / "missing.txt"));
  {
    CStdioFileEx f;
    ASSERT_TRUE(f.Open((dir / "u.txt").c_str(), CFile::modeRead | CFile::typeText));
    EXPECT_TRUE(f.IsUnicode());
    // The file was opened with typeText, yet the mark turns text mode off.
    EXPECT_FALSE(f.IsTextMode());
  }
  // The mark is skipped, CR LF and LF end lines, an odd last byte is no unit.
  const std::vector<std::string> want = {"自选股", "SH600000", "", "last"};
  EXPECT_EQ(Lines(dir / "u.txt", CFile::typeText), want);
  EXPECT_EQ(Lines(dir / "u.txt", CFile::typeBinary), want);
  // GBK files keep CStdioFile's reader; binary mode loses the CR all the same.
  EXPECT_EQ(Lines(dir / "a.txt", CFile::typeBinary), (std::vector<std::string>{"自选股", "SH600000"}));

  CStdioFileEx f;
  EXPECT_FALSE(f.Open((dir / "missing.txt").c_str(), CFile::modeRead));
}

TEST(CStdioFileEx, LongLinesAreCutAndUnknownCharactersBecomeHash) {
  qor_test::ScratchFolder dir("qor_stdioex");
  std::u16string wide(5000, u'a');
  std::u16string chinese(3000, u'股');  // two GBK bytes each
  // Thai and a character beyond the BMP have no GBK form.
  dir.Write("u.txt",
            "\xFF\xFE" + Utf16Bytes(wide + u"\r\n" + chinese + u"\r\n" + u"x\u0E01y\U0001F600z\r\n"));
  std::vector<std::string> lines = Lines(dir / "u.txt", CFile::typeText);
  // Three lines in, three out: the rest of a cut line is dropped, not handed on as a further line.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(CStdioFileEx::kMaxUnits, 'a'));
  std::string gbk_chinese;
  // The cap counts GBK bytes here: 3000 characters would take 6000 bytes, and 2047 of them are
  // kept.
  for (int k = 0; k < 2047; ++k) gbk_chinese += "股";  // 4094 bytes: no half character
  EXPECT_EQ(lines[1], gbk_chinese);
  EXPECT_EQ(lines[2].substr(0, 3), "x#y");
  EXPECT_EQ(lines[2].back(), 'z');
  // U+1F600 takes two UTF-16 units, so the test leaves open how many hashes stand for it and
  // checks only that nothing else appears.
  EXPECT_EQ(lines[2].find_first_not_of("xy#z"), std::string::npos) << lines[2];
}

TEST(CStdioFileEx, TheUnicodeWriterPutsTheMarkOnce) {
  qor_test::ScratchFolder dir("qor_stdioex");
  const std::string path = dir / "w.txt";
  {
    CStdioFileEx f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary |
                                         CStdioFileEx::modeWriteUnicode));
    // Two writes but one mark, and in binary mode the line feed gets no CR.
    f.WriteString("自选股\n");
    f.WriteString("SH600000");
  }
  // Read after the block has ended, so that the file object is gone and its text is on disk.
  EXPECT_EQ(dir.Read("w.txt"), "\xFF\xFE" + Utf16Bytes(u"自选股\nSH600000"));
  {
    CStdioFileEx f;
    // Without modeWriteUnicode the file is created anew with no mark, and the default text mode
    // writes the line feed as CR LF.
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    f.WriteString("a\n");
  }
  EXPECT_EQ(dir.Read("w.txt"), "a\r\n");
}

TEST(CStdioFileEx, ANullPathIsAnInvalidArgument) {
  CStdioFileEx f;
  bool thrown = false;
  try {
    f.SetFilePath(nullptr);
  } catch (mfc::CInvalidArgException* e) {
    thrown = true;
    // MFC exceptions are thrown by pointer, and the catcher frees them with Delete.
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

}  // namespace
