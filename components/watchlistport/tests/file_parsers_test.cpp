// Other programs' watch-list files, by ftype, read into the group set.
#include "components/watchlistport/file_parsers_internal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "watchlist_fixture.h"

namespace {

using watchlistport::GroupSet;
using watchlistport::MakeFileParser;
using watchlistport_test::BlockBytes;
using watchlistport_test::Fixture;
using watchlistport_test::GbkFolder;

// Binary mode keeps CR LF and the UTF-16 fixtures byte for byte. A fixture that cannot be opened
// gives an empty string, and the case that uses it then fails on its groups.
std::string FixtureBytes(const std::string& name) {
  std::ifstream in(Fixture(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every group's codes in order, as "group:code:value".
std::vector<std::string> Dump(const GroupSet& set) {
  // Walks the code list for the order and looks each value up with at(), which throws when a
  // listed code has no value, so the two containers of a group are checked against each other as
  // well.
  std::vector<std::string> out;
  for (int g = 0; g < watchlistport::kGroupCount; ++g)
    for (const std::string& code : set[g].codes)
      out.push_back(std::to_string(g) + ":" + code + ":" + std::to_string(set[g].values.at(code)));
  return out;
}

struct File {
  const char* name;  // GBK
  std::string bytes;
};

// In the keyed and sectioned formats a code's value equals its group number; the number, line and
// XML formats fill group 0 with value 0. In the block family, 自选股4.BLK has a foreign header: it
// adds nothing, yet ParseAll still answers true. In the last case the value 2 comes from the file
// name while the group stays 0, and 自选股2.dat1.BLK lies there to show that no sibling name is built
// from such a path.
TEST(FileParsers, ReadOtherProgramsFilesByFtype) {
  struct Case {
    const char* what;
    int ftype;
    std::vector<File> files;
    const char* source;  // the path handed to ParseAll, in the folder
    std::vector<std::string> groups;
  } cases[] = {
      {"numbers", 6, {{"cps.dat", FixtureBytes("cps.dat")}}, "cps.dat", {"0:SH600000:0", "0:SZ000001:0"}},
      {"lines", 3, {{"tdx.txt", FixtureBytes("tdx.txt")}}, "tdx.txt", {"0:SH600000:0", "0:SZ000001:0"}},
      {"xml", 1, {{"wind.xml", FixtureBytes("wind.xml")}}, "wind.xml", {"0:SH600000:0", "0:SZ000001:0"}},
      {"keys ansi",
       4,
       {{"e.ini", FixtureBytes("eastm_ansi.ini")}},
       "e.ini",
       {"0:SH600000:0", "0:SZ000001:0", "2:SH600000:2", "2:SZ000001:2", "3:SZ000002:3"}},
      {"keys utf-16",
       4,
       {{"e.ini", FixtureBytes("eastm_utf16.ini")}},
       "e.ini",
       {"0:SH600000:0", "0:SZ000001:0", "2:SH600000:2", "2:SZ000001:2", "3:SZ000002:3"}},
      {"sections comma",
       2,
       {{"q.txt", FixtureBytes("ql_comma.txt")}},
       "q.txt",
       {"0:SH600000:0", "0:SZ000001:0", "1:SH510300:1", "3:SZ159915:3"}},
      {"sections plain utf-16",
       2,
       {{"q.txt", FixtureBytes("ql_plain_utf16.txt")}},
       "q.txt",
       {"1:SH600000:1", "1:SZ000001:1", "3:SH601398:3"}},
      // Block files: the numbered siblings land in their groups, each code
      // with its own file's number; a missing sibling is no failure.
      {"block family",
       5,
       {{"自选股.BLK", BlockBytes({"SH600000", "SZ000001 "})},
        {"自选股2.BLK", BlockBytes({"SH510300"})},
        {"自选股3.BLK", BlockBytes({"SH601398"}, 0xFF5100A5, -1, 12)},
        {"自选股4.BLK", BlockBytes({"SH000004"}, 0x12345678)}},
       "自选股.BLK",
       {"0:SH600000:0", "0:SZ000001:0", "2:SH510300:2", "3:SH601398:3"}},
      {"block path in lower case",
       5,
       {{"自选股.blk", BlockBytes({"SH600000"})}, {"自选股1.BLK", BlockBytes({"SH510300"})}},
       "自选股.blk",
       {"0:SH600000:0", "1:SH510300:1"}},
      // Not ".BLK": that one file, into group 0, with its name's number.
      {"block path not .BLK",
       5,
       {{"自选股2.dat", BlockBytes({"SH600000"})}, {"自选股2.dat1.BLK", BlockBytes({"SH510300"})}},
       "自选股2.dat",
       {"0:SH600000:2"}},
  };
  for (const Case& c : cases) {
    // A new folder and a new set for each case, so that numbered siblings of one block case cannot
    // be picked up by the next.
    GbkFolder dir;
    for (const File& f : c.files) dir.Write(f.name, f.bytes);
    GroupSet set;
    std::unique_ptr<watchlistport::CFileParser> parser = MakeFileParser(c.ftype);
    // Ends the whole test on a null parser, since the next line calls through it.
    ASSERT_TRUE(parser) << c.what;
    EXPECT_TRUE(parser->ParseAll(set, dir.Path(c.source))) << c.what;
    EXPECT_EQ(Dump(set), c.groups) << c.what;
  }
}

// Besides the answer, each case checks that the set is still empty, so a caller may go on to the
// next file with the same set after a failure.
TEST(FileParsers, FilesThatCannotBeReadAnswerFalseAndInsertNothing) {
  GbkFolder dir;
  dir.Write("bad.BLK", BlockBytes({"SH600000"}, 0x12345678));
  dir.Write("bad.xml", "<Sectors><Sector SectorName='a' WindCodes='600000.SH'>");
  // Well-formed, but its sector has no SectorName. That is a failure, while a named sector without
  // codes, tested further down, is not.
  dir.Write("nosector.xml", "<Sectors><Sector WindCodes='600000.SH'/></Sectors>");
  // Deeper than TinyXML should recurse: refused before it parses.
  std::string deep;
  // Each round opens one more level, which puts the sector 300 elements down.
  for (int k = 0; k < 300; ++k) deep += "<a>";
  dir.Write("deep.xml", deep + "<b SectorName='x' WindCodes='600000.SH'/>");
  struct Case {
    int ftype;
    const char* name;
  } cases[] = {{1, "missing.xml"}, {1, "bad.xml"},     {1, "nosector.xml"}, {1, "deep.xml"},
               {2, "missing.txt"}, {3, "missing.txt"}, {4, "missing.ini"},  {5, "missing.BLK"},
               {5, "bad.BLK"},     {6, "missing.BLK"}};
  for (const Case& c : cases) {
    GroupSet set;
    // The parser is used unchecked because the cases keep to ftypes 1 to 6, for which the test
    // above asserts that one is made.
    EXPECT_FALSE(MakeFileParser(c.ftype)->ParseAll(set, dir.Path(c.name))) << c.ftype << " " << c.name;
    EXPECT_TRUE(set.Empty()) << c.ftype << " " << c.name;
  }
  // An ftype outside the known ones gives null instead of a default parser, so callers have to
  // check.
  EXPECT_EQ(MakeFileParser(0), nullptr);
  EXPECT_EQ(MakeFileParser(9), nullptr);
}

// In a.xml the first sector has no codes, and the valid 600000.SH of the second is not taken in
// its place. In b.xml the code lacks the market after the dot. Both files still count as read.
TEST(FileParsers, AWindSectorWithoutCodesGivesNothing) {
  GbkFolder dir;
  dir.Write("a.xml", "<S><T SectorName='x'/><T SectorName='y' WindCodes='600000.SH'/></S>");
  dir.Write("b.xml", "<S><T SectorName='x' WindCodes='600000'/></S>");
  for (const char* name : {"a.xml", "b.xml"}) {
    GroupSet set;
    EXPECT_TRUE(MakeFileParser(1)->ParseAll(set, dir.Path(name))) << name;
    EXPECT_TRUE(set.Empty()) << name;
  }
}

// ParseAll spreads this same fixture over groups 0, 1 and 3. Parse has one group to fill and
// leaves out SH510300 and SZ159915 of the others.
TEST(FileParsers, OneFileParseOfTheSectionedFormatsTakesTheMainList) {
  GbkFolder dir;
  dir.Write("q.txt", FixtureBytes("ql_comma.txt"));
  watchlistport::WatchGroup group;
  EXPECT_TRUE(MakeFileParser(2)->Parse(group, dir.Path("q.txt")));
  EXPECT_EQ(group.codes, (std::vector<std::string>{"SH600000", "SZ000001"}));
}

TEST(GroupSet, TheInsertRuleKeepsTheFirstValueAndIgnoresEmptyCodes) {
  watchlistport::WatchGroup group;
  EXPECT_TRUE(group.Insert("SZ000001", 3));
  EXPECT_FALSE(group.Insert("SZ000001", 4));
  EXPECT_FALSE(group.Insert("", 0));
  EXPECT_TRUE(group.Insert("SH600000", 0));
  // The order is that of insertion, not of the alphabet; the refused second SZ000001 neither moved
  // the code nor changed its value 3.
  EXPECT_EQ(group.codes, (std::vector<std::string>{"SZ000001", "SH600000"}));
  EXPECT_EQ(group.values.at("SZ000001"), 3);
  // Starts at the two codes already present and fills the group exactly to its limit. The names
  // are all different, so none is refused as a duplicate.
  for (size_t k = group.codes.size(); k < watchlistport::kMaxGroupCodes; ++k)
    ASSERT_TRUE(group.Insert("X" + std::to_string(k), 0));
  // A code not seen before, so only the full group can be the reason for the refusal.
  EXPECT_FALSE(group.Insert("SH600036", 0));
}

}  // namespace
