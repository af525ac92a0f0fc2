/*
 * Checks how CStdioFile treats line ends in text and binary mode, and that its buffered reads
 * agree with the position that Write and Seek use. Input is laid down and output fetched through
 * ScratchFolder, so that expected bytes can be compared with what CStdioFile makes of them. Both
 * forms of ReadString are covered, the CString one that drops the line end and the buffer one that
 * keeps it.
 */
#include "platform/mfc/stdio_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/exception.h"
#include "platform/testing/scratch_folder.h"

namespace {

using mfc::CFile;
using mfc::CStdioFile;

// Reads until ReadString returns false. A type of 0 gives neither text nor binary, and the table
// below expects it to act as text.
std::vector<std::string> Lines(const std::string& name, unsigned type) {
  CStdioFile f;
  EXPECT_TRUE(f.Open(name.c_str(), CFile::modeRead | type));
  std::vector<std::string> lines;
  mfc::CString line;
  while (f.ReadString(line)) lines.push_back(line.str());
  return lines;
}

TEST(CStdioFile, LinesInTextAndBinaryMode) {
  qor_test::ScratchFolder dir("qor_stdio");
  // A CR that stands alone, a CR LF split over the buffer's edge, an empty
  // line and a last line without its line end.
  std::string big(64 * 1024 - 1, 'x');
  dir.Write("a.txt", "one\r\ntwo\rthree\n\r\n" + big + "\r\nlast");
  std::string name = dir.path() + "\\a.txt";
  struct Case {
    unsigned type;
    // In text mode a CR goes only when an LF follows it, so "two\rthree" stays one line. In binary
    // mode the LF alone ends a line and the CR before it is kept, which turns the empty line into
    // "\r".
    std::vector<std::string> lines;
  } cases[] = {
      {0, {"one", "two\rthree", "", big, "last"}},
      {CFile::typeText, {"one", "two\rthree", "", big, "last"}},
      {CFile::typeBinary, {"one\r", "two\rthree", "\r", big + "\r", "last"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(name, c.type), c.lines) << c.type;

  dir.Write("empty.txt", "");
  // An empty file has no lines at all, not one empty line.
  EXPECT_TRUE(Lines(dir / "empty.txt", 0).empty());
}

TEST(CStdioFile, FgetsFormKeepsTheLineEndAndStopsAtTheLimit) {
  qor_test::ScratchFolder dir("qor_stdio");
  dir.Write("a.txt", "abcdef\r\ngh");
  CStdioFile f((dir / "a.txt").c_str(), CFile::modeRead);
  // Room for four characters and the closing zero, so "abcdef" comes in two pieces.
  char buf[5];
  ASSERT_NE(f.ReadString(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "abcd");
  // Goes on where the limit stopped the last call; the CR LF arrives as a single "\n".
  EXPECT_STREQ(f.ReadString(buf, sizeof buf), "ef\n");
  EXPECT_STREQ(f.ReadString(buf, sizeof buf), "gh");
  EXPECT_EQ(f.ReadString(buf, sizeof buf), nullptr);
}

TEST(CStdioFile, WritesTranslateInTextModeAndFollowTheReader) {
  qor_test::ScratchFolder dir("qor_stdio");
  std::string name = dir / "w.txt";
  {
    CStdioFile f(name.c_str(), CFile::modeCreate | CFile::modeWrite);
    f.WriteString("a\nb\n");
    bool thrown = false;
    try {
      f.WriteString(nullptr);
    } catch (mfc::CInvalidArgException* e) {
      thrown = true;
      // The exception is thrown by pointer, so the handler has to free it.
      e->Delete();
    }
    EXPECT_TRUE(thrown);
  }
  EXPECT_EQ(dir.Read("w.txt"), "a\r\nb\r\n");
  {
    // modeCreate empties the six bytes left by the first block; otherwise two of them would follow
    // the four written here.
    CStdioFile f(name.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    f.WriteString("a\nb\n");
  }
  EXPECT_EQ(dir.Read("w.txt"), "a\nb\n");

  // After a buffered read the position and a write are the reader's.
  CStdioFile f(name.c_str(), CFile::modeReadWrite | CFile::typeBinary);
  mfc::CString line;
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_EQ(line, "a");
  // Counts the two bytes of "a\n" handed out, however far the buffer has read ahead.
  EXPECT_EQ(f.GetPosition(), 2u);
  // Lands at offset 2, over the "b".
  f.Write("X", 1);
  f.Seek(0, CFile::begin);
  char all[8] = {};
  EXPECT_EQ(f.Read(all, sizeof all), 4u);
  EXPECT_EQ(std::string(all, 4), "a\nX\n");
}

TEST(CStdioFile, TextReadsTurnCrLfIntoLf) {
  qor_test::ScratchFolder dir("qor_stdio");
  dir.Write("a.txt", "a\r\nb\rc\r\n");
  CStdioFile f((dir / "a.txt").c_str(), CFile::modeRead | CFile::typeText);
  char buf[16];
  // Eight bytes on disk become six: both CR LF pairs shrink to one byte and the lone CR stays.
  EXPECT_EQ(f.Read(buf, sizeof buf), 6u);
  EXPECT_EQ(std::string(buf, 6), "a\nb\rc\n");
}

}  // namespace
