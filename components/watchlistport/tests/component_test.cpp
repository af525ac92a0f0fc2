// The component as page script reaches it: libWatchlistPort.so loaded by the
// browser simulator through its NSGetModule, objects made by contract id,
// every operation called by name with UTF-16 strings, and node's JSON.parse
// over every JSON text the page received.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "sim/browser/tests/browser_fixture.h"
#include "watchlist_fixture.h"

namespace {

using browser_test::BrowserTest;
using browser_test::PageRun;
using browser_test::ParseJson;

const std::string kPageCheck = std::string(QOR_SOURCE_DIR) + "/sim/browser/page_check.js";

// A test writes a configuration and drive folders under dir_, has Page wrap its steps into a whole
// page, runs that page and looks the answers up by step number.
class ComponentTest : public BrowserTest {
 protected:
  // The load of the library is always step 1, so the first step passed in is step 2. The steps may
  // hold @DIR@ themselves, so DIR has to be filled in text that STEPS brought along.
  std::string Page(const std::string& steps) const {
    return browser_test::Fill(
        u8R"json({
      "address": "http://www.example.com/pages/import.html",
      "steps": [
        {"load": "@LIBRARY@"},
        @STEPS@]})json",
        {{"LIBRARY", WATCHLISTPORT_LIBRARY}, {"STEPS", steps}, {"DIR", dir_}});
  }

  // Source B sits two levels below E:, source A at D:, each holding codes in
  // line text; "other" configures another program, "empty" nothing.
  void BuildTree() {
    // The first source has no fdir and is found by \lists\a.txt below whatever folder holds it;
    // the second has the fixed place \ProgA\a.txt.
    Write("imptstk.xml",
          "<sources><s Name=\"程序乙\" fdir=\"\" ftype=\"3\"><f path=\"\\lists\\a.txt\"/></s>"
          "<s Name=\"程序甲\" fdir=\"\\ProgA\\\" ftype=\"3\"><f path=\"a.txt\"/></s></sources>");
    // Folders in this table are relative to the one that holds it: "e" here and "../e" in the two
    // tables below name the same tree. C: has no folder.
    Write("imptstk.ini", "[drives]\nC:=\nD:=d\nE:=e\n");
    // By the line format's rule these two lines are SH600000 and SZ000001, the codes the merge in
    // step 8 must give.
    Write("e/Soft/ProgB/lists/a.txt", "1600000\r\n0000001\r\n");
    Write("d/ProgA/a.txt", "1600001\r\n");
    // Only there to create the folder that WriteBlockFiles writes into.
    Write("e/out/.keep", "");
    // Its drive E: is the same tree, but no \x.txt exists there. A scan that used this
    // configuration could not find ProgB, which is how step 15 tells that the first one stayed in
    // force.
    Write("other/imptstk.xml",
          "<sources><s Name=\"other\" fdir=\"\" ftype=\"3\"><f path=\"\\x.txt\"/></s></sources>");
    Write("other/imptstk.ini", "[drives]\nE:=../e\n");
    // A drive table without an imptstk.xml: the drive can be reached but there are no sources to
    // look for.
    Write("empty/imptstk.ini", "[drives]\nE:=../e\n");
  }

  // A step without a record gives a null value, which equals none of the expected out arrays, so a
  // step that did not run shows up as a mismatch.
  static Json::Value Step(const Json::Value& results, int n) {
    for (const Json::Value& c : results["components"])
      if (c["step"].asInt() == n) return c;
    return Json::Value();
  }
  // The outs form one array with the method's boolean answer last, as in ["", false].
  static Json::Value Out(const PageRun& run, int n) { return Step(run.results, n)["out"]; }

  // node's JSON.parse over the outs marked json.
  void CheckWithNode(const std::string& page, const std::string& out) {
    // The script needs the page as well as the results, because the "json" marks that say which
    // outs to parse are in the page.
    Write("page.json", page);
    std::string checked;
    EXPECT_EQ(
        Command(std::string(QOR_NODE) + " " + kPageCheck + " " + Path("page.json") + " " + Path(out),
                &checked),
        0)
        << checked;
  }
};

// The order of the steps is part of the test: a merge comes before any scan, step 8 selects from
// what steps 5 to 7 found, and step 11 reads the file step 10 wrote. Adding or removing a step
// shifts every later number used in the checks below.
TEST_F(ComponentTest, APageScansMergesAndKeepsBlockFiles) {
  BuildTree();
  const std::string page = Page(
      u8R"json(
        {"create": "wp", "contract": "watchlistport;1", "interface": "IWatchlistPort"},
        {"invoke": "wp", "method": "SetConfigPath", "args": ["@DIR@"]},
        {"invoke": "wp", "method": "MergeSelection", "args": ["{}"]},
        {"invoke": "wp", "method": "ScanRoot", "args": ["E:"], "json": [0]},
        {"invoke": "wp", "method": "ScanRoot", "args": [""]},
        {"invoke": "wp", "method": "ScanDefaultRoots", "json": [0]},
        {"invoke": "wp", "method": "MergeSelection", "args": ["{\"e:\\\\soft\\\\progb\": 1}"], "json": [0]},
        {"invoke": "wp", "method": "MergeSelection", "args": ["[\"E:\\\\Soft\\\\ProgB\"]"]},
        {"invoke": "wp", "method": "WriteBlockFiles",
         "args": ["E:\\out\\", "{\"自选股1\": [\"SH600000.stk\", \"SZ000001.stk\"]}"]},
        {"invoke": "wp", "method": "ReadBlockFile", "args": ["@DIR@/e/out/自选股1.BLK"], "json": [0]},
        {"invoke": "wp", "method": "ReadBlockFile", "args": ["Q:\\x.BLK"]},
        {"invoke": "wp", "method": "WriteBlockFiles", "args": ["Q:\\", "{\"自选股\": []}"]},
        {"invoke": "wp", "method": "SetConfigPath", "args": ["@DIR@/other"]},
        {"invoke": "wp", "method": "ScanRoot", "args": ["E:"], "json": [0]},
        {"create": "wp2", "contract": "watchlistport;1", "interface": "IWatchlistPort"},
        {"invoke": "wp2", "method": "SetConfigPath", "args": ["@DIR@/empty"]},
        {"invoke": "wp2", "method": "ScanRoot", "args": ["E:"], "json": [0]},
        {"invoke": "wp2", "method": "ScanDefaultRoots"},
        {"create": "agg", "contract": "watchlistport;1", "interface": "IWatchlistPort", "outer": true},
        {"release": "wp"},
        {"release": "wp2"})json");
  PageRun run = RunHere(page);
  ASSERT_TRUE(run.started);
  EXPECT_TRUE(run.results["ok"].asBool()) << run.results["reports"];
  const Json::Value load = Step(run.results, 1);
  EXPECT_EQ(load["version"].asInt(), 27);
  ASSERT_EQ(load["contracts"].size(), 1u);
  EXPECT_EQ(load["contracts"][0].asString(), "@qor.example/watchlistport;1");
  EXPECT_EQ(Step(run.results, 2)["result"].asString(), "0x00000000");

  // The scan's answer is JSON text ending in a line feed. It is quoted once more below, since it
  // stands as a string inside the out array.
  const std::string found = u8"{\"E:\\\\Soft\\\\ProgB\":\"程序乙\"}\n";
  // clang-format off
  struct { int step; Json::Value out; } cases[] = {
      {4, ParseJson(R"(["", false])")},                         // merge before any scan
      {5, ParseJson("[" + Json::valueToQuotedString(found.c_str()) + ", true]")},
      {6, ParseJson(R"(["", false])")},                         // no root
      {7, ParseJson("[" + Json::valueToQuotedString(found.c_str()) + ", true]")},  // E: kept, not D:
      {8, ParseJson(R"(["[\"SH600000\",\"SZ000001\"]", true])")},  // other case; trimmed
      {9, ParseJson(R"(["", false])")},                         // an array is no selection
      {10, ParseJson("[true]")},
      {11, ParseJson(R"(["[\"SH600000,1\",\"SZ000001,1\"]", true])")},
      {12, ParseJson(R"(["", false])")},                        // a drive without a folder
      {13, ParseJson("[false]")},
      {15, ParseJson("[" + Json::valueToQuotedString(found.c_str()) + ", true]")},  // configuration kept
      {18, ParseJson(R"(["null\n", true])")},
      {19, ParseJson(R"(["", false])")},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(Out(run, c.step), c.out) << "step " << c.step;
  // Steps 4 and 6 answer false and still return success: such a failure is told by the boolean
  // out, not by the result code. Steps 3 and 17 set the configuration path and have no out in the
  // table.
  for (int step : {3, 4, 6, 10, 11, 17, 18})
    EXPECT_EQ(Step(run.results, step)["result"].asString(), "0x00000000") << step;
  EXPECT_EQ(Step(run.results, 20)["result"].asString(), "0x80040110") << "aggregation refused";
  // Nothing but the page may still hold the object, or a reference would remain after its release.
  EXPECT_EQ(Step(run.results, 21)["references_left"].asInt(), 0);
  EXPECT_EQ(Step(run.results, 22)["references_left"].asInt(), 0);
  EXPECT_TRUE(Exists(u8"e/out/自选股1.BLK")) << "a GBK name on the disk as UTF-8";
  CheckWithNode(page, "out");
}

// Without SetConfigPath the library reads the sample configuration beside
// itself in the runtime tree; "C:" is the compatibility prefix's drive_c.
TEST_F(ComponentTest, TheLibraryReadsTheConfigurationBesideItself) {
  // Two programs on C: in different formats, a block file with SH600000 and a line-text file whose
  // "0000001" is SZ000001, so one merge draws on two parsers.
  Write("wine/drive_c/qor/blocks/" + std::string(u8"自选股.BLK"),
        watchlistport_test::BlockBytes({"SH600000"}));
  Write("wine/drive_c/TradeSoft2024/T0002/blocknew/zxg.blk", "0000001\r\n");
  const char* old = getenv("WINEPREFIX");
  // Copied before setenv, which may change or invalidate the string getenv returned. From here on
  // the pointer only tells whether the variable was set.
  const std::string kept = old ? old : "";
  setenv("WINEPREFIX", Path("wine").c_str(), 1);
  const std::string page = Page(
      u8R"json(
        {"create": "wp", "contract": "watchlistport;1", "interface": "IWatchlistPort"},
        {"invoke": "wp", "method": "ScanDefaultRoots", "json": [0]},
        {"invoke": "wp", "method": "MergeSelection", "args": ["{\"C:\\\\qor\\\\\": 0, \"C:\\\\TradeSoft2024\\\\\": 0}"], "json": [0]},
        {"release": "wp"})json");
  PageRun run = RunHere(page);
  // Restored before the first ASSERT, which would leave the test at once and let later tests run
  // with the scratch prefix.
  if (old)
    setenv("WINEPREFIX", kept.c_str(), 1);
  else
    unsetenv("WINEPREFIX");
  ASSERT_TRUE(run.started);
  EXPECT_TRUE(run.results["ok"].asBool()) << run.results["reports"];
  // "C:\T" sorts before "C:\q" because a capital letter has the smaller byte. The merge follows
  // the same order, so SZ000001 comes first although the selection names the qor folder first.
  const std::string result =
      u8R"({"C:\\TradeSoft2024\\":"交易软件（行文本）","C:\\qor\\":"本系统（板块文件）"})";
  EXPECT_EQ(Out(run, 3), ParseJson("[" + Json::valueToQuotedString((result + "\n").c_str()) + ", true]"));
  EXPECT_EQ(Out(run, 4), ParseJson(R"(["[\"SZ000001\",\"SH600000\"]", true])")) << "names in byte order";
  CheckWithNode(page, "out");
}

}  // namespace
