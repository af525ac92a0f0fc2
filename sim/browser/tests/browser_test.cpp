// The browser simulator driving the test plug-in: loading and its MIME
// check, scripted calls, downloads from the URL map with scripted failures,
// evaluated scripts checked by page_check.js, input at page coordinates,
// pictures read back with PIL, pumping, and the reports a misbehaving
// plug-in earns.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/window_surface.h"
#include "platform/win/clock.h"
#include "platform/win/message_ids.h"
#include "platform/win/window.h"
#include "sim/browser/tests/browser_fixture.h"

namespace {

using browser_test::BrowserTest;
using browser_test::PageRun;
using browser_test::ParseJson;

// Drives the test plug-in through whole page runs and checks the records they leave. The first
// test starts the simulator as a separate program and reads its JSON files back; the others run
// the browser in this process through RunHere, mostly on a one-embed page from OneEmbed. Text
// flows from a description with placeholders, through Describe, to the run, and results are then
// found by step number, counted from 1, so adding a step in front moves the numbers used in the
// checks.
const std::string kPageCheck = std::string(QOR_SOURCE_DIR) + "/sim/browser/page_check.js";

// One embed, p1, and the given steps.
std::string OneEmbed(const std::string& steps, const std::string& extra = "") {
  // The @NAME@ marks stay in the text for Describe to fill. `extra` is put between two members, so
  // it must be empty or end in a comma; `steps` is the inside of an array, so it has commas
  // between steps and none at the end.
  return u8R"json({
    "address": "http://www.example.com/pages/index.html",
    "plugin": "@PLUGIN@", "type": "@MIME@",)json" +
         extra +
         u8R"(
    "embeds": [{"id": "p1", "rect": [0, 0, 200, 100], "attributes": [["id", "p1"]]}],
    "steps": [)" +
         steps + "]}";
}

// Follows one page from the command line to the plug-in's own account of its download. The
// download fails twice by order of the description and is allowed three retries, so the third
// attempt succeeds with one retry left, and the pump waits for three notifications.
TEST_F(BrowserTest, APageRunsThroughTheProgramAndItsScriptsPassPageCheck) {
  // 24 bytes in UTF-8: 8 for the opening tag, 6 for the two characters, 9 for the closing tag and
  // 1 for the newline. The event list below expects this number in new_stream and write.
  Write("site/layout.xml", u8"<layout>中文</layout>\n");
  // The literal needs its "json" delimiter: the scripts contain a closing bracket followed by a
  // quote, which would end a plain raw string.
  std::string page = Describe(
      u8R"json({
    "address": "http://www.example.com/pages/index.html",
    "plugin": "@PLUGIN@", "type": "@MIME@",
    "urls": {"http://www.example.com/": "site"},
    "failures": [{"url": "http://www.example.com/layout.xml", "reason": 1, "times": 2}],
    "page_functions": {"downloaded": {"json": [0]}, "note": {}},
    "embeds": [
      {"id": "p1", "rect": [0, 0, 200, 100],
       "attributes": [["id", "first"], ["src", "layout.xml"], ["名字", "值"], ["bare"]]},
      {"id": "p2", "rect": [200, 0, 100, 100], "attributes": [["id", "second"]]}
    ],
    "steps": [
      {"call": "p1", "method": "selfCheck"},
      {"call": "p1", "method": "describe", "args": ["abc", 5, 2.5, true, null, "中文", 3000000000]},
      {"call": "p1", "method": "attributes"},
      {"call": "p1", "method": "location"},
      {"call": "p1", "method": "download", "args": ["http://www.example.com/layout.xml", 3]},
      {"call": "p2", "method": "post", "args": ["note('p2 posted')"]},
      {"call": "p1", "method": "post", "args": ["note('p1 posted')"]},
      {"call": "p2", "method": "evaluate", "args": ["note('p2 at once')"]},
      {"pump": {"notified": 3}}
    ]})json");
  // Kept as a file because two programs read it: the simulator now and page_check.js later.
  Write("page.json", page);
  // An output folder with a Chinese name: file names reach the file layer in GBK.
  std::string out = Path(u8"输出");
  std::string errors;
  // The output folder is quoted for the shell. Standard error is joined to standard output, so the
  // empty text expected next means the program printed nothing on either.
  ASSERT_EQ(Command(std::string(SIM_BROWSER_PROGRAM) + " " + Path("page.json") + " '" + out + "' 2>&1",
                    &errors),
            0)
      << errors;
  EXPECT_EQ(errors, "");

  Json::Value results = ParseJson(Read(u8"输出/results.json"));
  EXPECT_TRUE(results["ok"].asBool());
  EXPECT_EQ(results["plugin"]["table_version"].asInt(), 27);
  EXPECT_EQ(results["plugin"]["mime_types"].asString(),
            "application/x-qor-test-plugin|application/x-qor-test-other");
  const Json::Value& calls = results["calls"];
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls[0]["result"].asString(), "") << "the plug-in's own check of its tables and identifiers";
  // 3000000000 is above 2147483647, the largest int32, so it reaches the plug-in as a double,
  // while 5 stays an int32.
  EXPECT_EQ(calls[1]["result"].asString(),
            u8"string:abc|int32:5|double:2.500000|bool:true|null|string:中文|double:3000000000.000000");
  EXPECT_EQ(ParseJson(calls[2]["result"].asString()),
            ParseJson(u8R"([["id", "first"], ["src", "layout.xml"], ["名字", "值"], ["bare", null]])"))
      << "attributes in page order, UTF-8, one without a value";
  EXPECT_EQ(calls[3]["result"].asString(), "http://www.example.com/pages/index.html");
  EXPECT_EQ(calls[4]["result"].asInt(), 0) << "the request is accepted";
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(calls[i]["ok"].asBool()) << i;
  EXPECT_EQ(results["embeds"]["p1"]["NPP_New"].asInt(), 0);
  EXPECT_EQ(results["embeds"]["p2"]["NPP_Destroy"].asInt(), 0);

  const Json::Value& downloads = results["downloads"];
  // One entry per attempt. The reasons are NPAPI's: 1 is a network error and 0 is done.
  ASSERT_EQ(downloads.size(), 3u);
  EXPECT_EQ(downloads[0]["reason"].asInt(), 1);
  EXPECT_EQ(downloads[1]["reason"].asInt(), 1);
  EXPECT_EQ(downloads[2]["reason"].asInt(), 0);
  EXPECT_EQ(downloads[2]["outcome"].asString(), "delivered");
  // 3 is NP_ASFILE, where the data is written to the plug-in and the file name is given as well;
  // the last attempt's events show both, the write before as_file.
  EXPECT_EQ(downloads[2]["stream_type"].asInt(), 3);
  // The folder number is the attempt's place in the list, counted from 1, so the two failed
  // attempts account for 1 and 2.
  EXPECT_EQ(downloads[2]["file"].asString(), out + "/downloads/3/layout.xml");

  // The evaluated scripts: in order, each with its element's id.
  Json::Value callbacks = ParseJson(Read(u8"输出/callbacks.json"));
  ASSERT_EQ(callbacks.size(), 4u);
  // The evaluate step comes after both posts yet its script is first: it runs inside the call,
  // while posted scripts wait for the pump and then keep the order of posting. The fourth callback
  // is the download report, checked through page_check.js below.
  const char* expected[][3] = {{"p2", "second", "note('p2 at once')"},
                               {"p2", "second", "note('p2 posted')"},
                               {"p1", "first", "note('p1 posted')"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(callbacks[i]["embed"].asString(), expected[i][0]);
    EXPECT_EQ(callbacks[i]["element"].asString(), expected[i][1]);
    EXPECT_EQ(callbacks[i]["script"].asString(), expected[i][2]);
  }

  // page_check.js runs them and parses the JSON the plug-in reported.
  std::string checked;
  // Standard error is not joined in here, because the output is parsed as JSON.
  ASSERT_EQ(Command(std::string(QOR_NODE) + " " + kPageCheck + " " + Path("page.json") + " '" + out + "'",
                    &checked),
            0)
      << checked;
  Json::Value check = ParseJson(checked);
  ASSERT_EQ(check["calls"].size(), 4u);
  const Json::Value& report = check["calls"][3];
  EXPECT_EQ(report["function"].asString(), "downloaded");
  EXPECT_EQ(report["element"].asString(), "first");
  const Json::Value& delivered = report["args"][0];
  EXPECT_EQ(delivered["content"].asString(), u8"<layout>中文</layout>\n") << "the file it was given";
  EXPECT_EQ(delivered["reasons"], ParseJson("[1, 1, 0]")) << "failed twice with the reason it was told";
  // A failed attempt gets a stream that is destroyed with reason 1 before any write. In each
  // attempt the notification comes last, and the next request follows it.
  EXPECT_EQ(delivered["events"],
            ParseJson(R"(["requested", "new_stream 24", "destroy_stream 1", "notify 1",
      "requested", "new_stream 24", "destroy_stream 1", "notify 1",
      "requested", "new_stream 24", "write 24", "as_file", "destroy_stream 0", "notify 0"])"));
}

// The type asked for is compared with the list in the plug-in's version strings, without regard to
// case, as the second row shows. A plug-in without those strings is refused even for a type its
// versioned twin accepts.
TEST_F(BrowserTest, TheMimeTypeComesFromThePluginsVersionStrings) {
  // clang-format off
  struct { const std::string& plugin; const char* type; const char* report; } cases[] = {
      {browser_test::kPlugin,      "application/x-qor-test-plugin", nullptr},
      {browser_test::kPlugin,      "Application/X-QOR-Test-Other",  nullptr},
      {browser_test::kPlugin,      "application/x-other",           "which the plug-in does not handle"},
      {browser_test::kUnversioned, "application/x-qor-test-plugin", "has no version strings"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The type is filled in before Describe runs; by then no @MIME@ is left, so Describe's default
    // type cannot replace the one under test.
    std::string page = Describe(
        browser_test::Fill(OneEmbed(R"json({"call": "p1", "method": "empty"})json"), {{"MIME", c.type}}),
        c.plugin);
    PageRun run = RunHere(page);
    if (!c.report) {
      EXPECT_TRUE(run.started && run.reports.empty()) << c.type;
      EXPECT_TRUE(run.Call(1)["ok"].asBool());
    } else {
      // RunHere skips the steps when Start fails but still finishes and writes the records, so the
      // reports and results can be read for a refused page too.
      EXPECT_FALSE(run.started) << c.type;
      EXPECT_TRUE(run.Reported(c.report)) << c.type;
      EXPECT_FALSE(run.results["embeds"].isMember("p1")) << "a refused page makes no instance";
    }
  }
  PageRun missing = RunHere(Describe(OneEmbed(""), Path("no_such_plugin.so")));
  EXPECT_TRUE(missing.Reported("cannot load the plug-in"));
}

// Each method gets a browser of its own, so a report can be laid to the one call that earned it.
// "empty" is the control: the same page with nothing wrong must give no report.
TEST_F(BrowserTest, APluginThatMisbehavesFailsTheRunWithAReport) {
  // clang-format off
  struct { const char* method; const char* report; } cases[] = {
      {"empty",        nullptr},
      {"leakObject",   "object(s) still alive at shutdown"},
      {"leakMemory",   "block(s) of NPN_MemAlloc memory (16 bytes) not freed at shutdown"},
      {"releaseTwice", "released once too often"},
      {"freeForeign",  "that NPN_MemAlloc did not give"},
      {"badScript",    "the script of embed \"p1\" is not UTF-8 (byte 4 of 8 is 0xFF)"},
      {"badResult",    "the result of badResult on embed \"p1\" is not UTF-8"},
  };
  // clang-format on
  for (const auto& c : cases) {
    PageRun run = RunHere(
        Describe(OneEmbed(std::string(R"json({"call": "p1", "method": ")json") + c.method + "\"}")));
    ASSERT_TRUE(run.started) << c.method;
    if (!c.report) {
      EXPECT_TRUE(run.reports.empty()) << c.method;
      EXPECT_TRUE(run.results["ok"].asBool());
    } else {
      // Exactly one report: a single mistake must not set off others. The leaks are found at
      // shutdown, and RunHere collects the reports after Finish, so they are included.
      EXPECT_EQ(run.reports.size(), 1u) << c.method;
      EXPECT_TRUE(run.Reported(c.report))
          << c.method << ": " << (run.reports.empty() ? "" : run.reports[0]);
      EXPECT_FALSE(run.results["ok"].asBool());
    }
  }
  // The script that is not UTF-8 is not recorded; the browser answered false.
  PageRun bad = RunHere(Describe(OneEmbed(R"json({"call": "p1", "method": "badScript"})json")));
  EXPECT_EQ(bad.callbacks.size(), 0u);
  EXPECT_FALSE(bad.Call(1)["result"].asBool());
}

// Points in the steps are page coordinates; the log holds client points of the window that got the
// message. (160, 100) less the page window's (100, 50) is (60, 50), and less the (50, 40) of
// "high" is (10, 10). "hidden" covers the whole page window but must receive nothing.
TEST_F(BrowserTest, InputLandsInTheWindowUnderThePoint) {
  // The page window at (100, 50); "low" under "high" where they overlap, a
  // hidden child over both.
  std::string page = Describe(
      u8R"json({
    "address": "http://www.example.com/", "plugin": "@PLUGIN@", "type": "@MIME@",
    "embeds": [{"id": "p1", "rect": [100, 50, 200, 150], "attributes": [["id", "p1"]]}],
    "steps": [
      {"call": "p1", "method": "child", "args": ["low", 10, 10, 80, 60, 255]},
      {"call": "p1", "method": "child", "args": ["high", 50, 40, 100, 80, 65280]},
      {"call": "p1", "method": "child", "args": ["hidden", 0, 0, 200, 150, 0, 1]},
      {"mouse": "move", "at": [160, 100]},
      {"mouse": "click", "at": [115, 65], "button": "right"},
      {"mouse": "dblclick", "at": [120, 70]},
      {"mouse": "down", "at": [290, 190], "shift": true},
      {"mouse": "move", "at": [295, 195], "ctrl": true},
      {"mouse": "up", "at": [295, 195]},
      {"call": "p1", "method": "focus", "args": ["high"]},
      {"key": "press", "vkey": 65},
      {"mouse": "wheel", "at": [200, 120], "delta": -120, "shift": true, "ctrl": true},
      {"pump": {"ms": 0}},
      {"call": "p1", "method": "inputLog"}
    ]})json");
  PageRun run = RunHere(page);
  ASSERT_TRUE(run.reports.empty()) << run.reports[0];
  // The log is asked for by the fourteenth step, after all input has been sent.
  Json::Value log = ParseJson(run.Call(14)["result"].asString());
  using namespace win;
  // clang-format off
  struct { const char* window; UINT message; int x, y, flags, delta; } expected[] = {
      {"high", WM_MOUSEMOVE,     10, 10, 0, 0},                       // in both: the one on top, its client point
      {"low",  WM_RBUTTONDOWN,   5, 5, MK_RBUTTON, 0},
      {"low",  WM_RBUTTONUP,     5, 5, 0, 0},
      {"low",  WM_LBUTTONDOWN,   10, 10, MK_LBUTTON, 0},
      {"low",  WM_LBUTTONUP,     10, 10, 0, 0},
      {"low",  WM_LBUTTONDBLCLK, 10, 10, MK_LBUTTON, 0},              // the child's class asks for double clicks
      {"low",  WM_LBUTTONUP,     10, 10, 0, 0},
      {"page", WM_LBUTTONDOWN,   190, 140, MK_LBUTTON | MK_SHIFT, 0}, // outside the children
      {"page", WM_MOUSEMOVE,     195, 145, MK_LBUTTON | MK_CONTROL, 0},  // the button still held
      {"page", WM_LBUTTONUP,     195, 145, 0, 0},
      {"high", WM_KEYDOWN,       0, 0, 0, 0},                         // keys to the focus window
      {"high", WM_CHAR,          0, 0, 0, 0},
      {"high", WM_KEYUP,         0, 0, 0, 0},
      {"high", WM_MOUSEWHEEL,    200, 120, MK_SHIFT | MK_CONTROL, -120},  // screen point, to the focus
  };
  // clang-format on
  ASSERT_EQ(log.size(), sizeof expected / sizeof expected[0]) << log.toStyledString();
  for (Json::ArrayIndex i = 0; i < log.size(); ++i) {
    const auto& e = expected[i];
    EXPECT_EQ(log[i]["window"].asString(), e.window) << i;
    EXPECT_EQ(log[i]["message"].asUInt(), e.message) << i;
    // Mouse entries are compared by point, flags and wheel delta, the others by key alone. Shift
    // belongs only to the step that names it: the move after the shifted press shows the held
    // button and Ctrl, but no Shift.
    if (e.message >= WM_MOUSEFIRST && e.message <= WM_MOUSELAST) {
      EXPECT_EQ(log[i]["x"].asInt(), e.x) << i;
      EXPECT_EQ(log[i]["y"].asInt(), e.y) << i;
      EXPECT_EQ(log[i]["flags"].asInt(), e.flags) << i;
      EXPECT_EQ(log[i]["delta"].asInt(), e.delta) << i;
    } else {
      // Key 65 pressed without Shift gives the character 'a', which is 97, in WM_CHAR, while
      // WM_KEYDOWN and WM_KEYUP carry the key code 65 itself.
      EXPECT_EQ(log[i]["vkey"].asUInt(), e.message == WM_CHAR ? 'a' : 65u) << i;
    }
  }
  // A point on no window at all is refused with a report.
  PageRun off = RunHere(Describe(OneEmbed(R"json({"mouse": "move", "at": [5000, 5000]})json")));
  EXPECT_TRUE(off.Reported("is on no window"));
}

}  // namespace
