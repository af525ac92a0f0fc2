// The importer's configuration: sources, finders and parsers from
// "imptstk.xml", attribute names exact, element names free.
#include "components/watchlistport/importer_config_internal.h"

#include <gtest/gtest.h>

#include <string>

#include "importer_fixture.h"

namespace {

using watchlistport::CFileFinder;
using watchlistport::NeedsWildcard;
using watchlistport::ParseImporterConfig;

// A finder's path is the source's fdir with the element's path behind it: "\ProgA\" and
// "lists\自选股.BLK" give "\ProgA\lists\自选股.BLK".
TEST(ImporterConfig, ReadsSourcesFindersAndParsers) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"GBK\"?>\n"
      "<anything>\n"
      "  <a Name=\"程序甲\" fdir=\"\\ProgA\\\" ftype=\"5\">\n"
      "    <x path=\"lists\\自选股.BLK\" depth=\"2\"/>\n"
      "    <y path=\"\"/><z depth=\"4\"/>\n"
      "    <w path=\"more\\*.blk\"/>\n"
      "  </a>\n"
      "  <b name=\"lower case\" FDIR=\"\\x\\\" ftype=\"9\"><f path=\"\\Progs\\App*\\a.txt\"/></b>\n"
      "  <c ftype=\" 3x\"/>\n"
      "</anything>\n";
  watchlistport::SourceList sources = ParseImporterConfig(xml);
  ASSERT_EQ(sources.size(), 3u);
  const auto& a = *sources[0];
  EXPECT_EQ(a.name(), "程序甲");
  EXPECT_EQ(a.fdir(), "\\ProgA\\");
  EXPECT_NE(dynamic_cast<watchlistport::CQorFileParser*>(a.parser()), nullptr);
  ASSERT_EQ(a.finders().size(), 2u) << "elements without a path give no finder";
  EXPECT_EQ(a.finders()[0]->GetPath(), "\\ProgA\\lists\\自选股.BLK");
  EXPECT_EQ(a.finders()[0]->GetDepth(), 2);
  EXPECT_EQ(a.finders()[1]->GetPath(), "\\ProgA\\more\\*.blk");
  // Without a depth attribute the depth is 0.
  EXPECT_EQ(a.finders()[1]->GetDepth(), 0);
  EXPECT_NE(dynamic_cast<CFileFinder*>(a.finders()[0].get()), nullptr);

  const auto& b = *sources[1];
  EXPECT_EQ(b.name(), "") << "attribute names are exact";
  // FDIR in capitals is not read, so the finder's path below stays as written, with nothing in
  // front.
  EXPECT_EQ(b.fdir(), "");
  EXPECT_EQ(b.parser(), nullptr) << "ftype 9";
  // An unknown ftype costs the source its parser but not its finders; code that walks the sources
  // must expect a null parser.
  ASSERT_EQ(b.finders().size(), 1u);
  EXPECT_EQ(b.finders()[0]->GetPath(), "\\Progs\\App*\\a.txt");
  EXPECT_NE(dynamic_cast<watchlistport::CTdxFileParser*>(sources[2]->parser()), nullptr)
      << "the digits that lead, as atoi reads them";
}

// Judged is the part before the last separator: "\Progs\App*\lists\a.txt" leaves
// "\Progs\App*\lists", which has a star, while "\lists\*.txt" leaves "\lists", which has none.
TEST(ImporterConfig, WildcardsCountInFolderLevelsAfterTheFirstCharacter) {
  struct Case {
    const char* path;
    bool wildcard;
  } cases[] = {
      {"\\ProgA\\lists\\a.txt", false},
      {"\\Progs\\App*\\lists\\a.txt", true},
      {"\\lists\\*.txt", false},  // the last element is a directory search's own pattern
      {"\\A?\\a.txt", true},
      {"*\\a.txt", false},  // the first character does not count
      {"\\*.txt", true},    // a path whose only separator is its first is all folder part
  };
  for (const Case& c : cases) EXPECT_EQ(NeedsWildcard(c.path), c.wildcard) << c.path;
}

TEST(ImporterConfig, AFileThatCannotBeReadGivesNoSources) {
  watchlistport_test::ImporterTree tree;
  EXPECT_TRUE(watchlistport::LoadImporterConfig(tree.dir.path()).empty()) << "missing";
  // 300 nested elements, the same depth the XML file parser's test uses.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<e>";
  for (const std::string& text : {std::string("<s><a Name=\"x\"></s>"), std::string(""), deep,
                                  std::string("<!-- only a comment -->")}) {
    // Each text replaces the one before in the same folder, so a source left over from an earlier
    // load would show here.
    tree.dir.Write("imptstk.xml", text);
    EXPECT_TRUE(watchlistport::LoadImporterConfig(tree.dir.path()).empty()) << text.substr(0, 40);
  }
  // The counterpart: a readable file in that folder gives its source, even one with neither finder
  // nor parser, so the empty lists above come from the texts and not from the folder.
  tree.Sources("<s Name=\"x\"/>");
  EXPECT_EQ(watchlistport::LoadImporterConfig(tree.dir.path()).size(), 1u);
}

}  // namespace
