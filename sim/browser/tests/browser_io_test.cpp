// What the simulator gives and takes besides calls: pictures (read back with
// PIL against the surfaces they came from), downloads at the edges of its
// URL map, pumping with its conditions and limits, the page's window object,
// resizing and destroying embeds, and the environment of a run.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <string>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/window_surface.h"
#include "platform/win/clock.h"
#include "platform/win/window.h"
#include "sim/browser/tests/browser_fixture.h"

namespace {

using browser_test::BrowserTest;
using browser_test::PageRun;
using browser_test::ParseJson;

// Runs page descriptions in this process and compares what the browser leaves behind with what the
// steps should have caused. Anything that needs live windows or the run's environment is looked at
// in the callback given to RunHere, which runs after the steps and before Finish; results,
// callbacks and reports are read from the returned PageRun. Two tests then pass their files on to
// an outside program: pictures go to check_snapshot.py through a manifest, and the download run
// goes to page_check.js, which needs the same page.json and output folder.
const std::string kPageCheck = std::string(QOR_SOURCE_DIR) + "/sim/browser/page_check.js";

// Builds the layer entries of the picture manifest. Layer says where a surface lies in a picture
// and how it is cut, and Dump adds the pixels and their size to the same JSON object, so an entry
// is complete only after both.
class BrowserIoTest : public BrowserTest {
 protected:
  // Dumps a window's surface for check_snapshot.py.
  std::string Dump(win::HWND hwnd, const std::string& name, Json::Value* layer) {
    // Starts empty because the size comes from the window's surface; the width and height put in
    // the manifest below are therefore those of the copied pixels, not of the rectangle the test
    // asked for.
    gdi::Bitmap pixels(0, 0);
    EXPECT_TRUE(qor_platform::CopyWindowPixels(hwnd, &pixels)) << name;
    std::string raw;
    // Rows go out one at a time, top first, with width times 4 bytes each, so the raw file holds
    // no padding between rows. The 4 has to agree with Bitmap::kBytesPerPixel.
    for (int y = 0; y < pixels.height(); ++y)
      raw.append(reinterpret_cast<const char*>(pixels.row(y)), static_cast<size_t>(pixels.width()) * 4);
    Write(name, raw);
    (*layer)["raw"] = Path(name);
    (*layer)["width"] = pixels.width();
    (*layer)["height"] = pixels.height();
    return Path(name);
  }
  // "at" is where the surface's top left corner falls in the picture and may lie outside the clip.
  // "clip" holds edges, not a size: a 120 x 80 window at (30, 20) gives 30, 20, 150, 100.
  static Json::Value Layer(int x, int y, int left, int top, int right, int bottom) {
    Json::Value layer(Json::objectValue);
    layer["at"].append(x);
    layer["at"].append(y);
    for (int v : {left, top, right, bottom}) layer["clip"].append(v);
    return layer;
  }
};

// Looks through the direct children only, from the top of the z-order, and gives the first whose
// window text equals the name, or null. The buffer holds 63 characters and the final zero, so a
// longer text is never matched.
win::HWND ChildNamed(win::HWND parent, const std::string& name) {
  for (win::HWND c = win::GetWindow(parent, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT)) {
    char text[64] = "";
    win::GetWindowText(c, text, sizeof text);
    if (name == text) return c;
  }
  return nullptr;
}

// The colours are 0xRRGGBB numbers: 3368601 is 0x336699, which the manifest expects as 51, 102,
// 153. "b" runs from (40, 30) to (140, 100) and is cut at (120, 80). "hidden" covers the whole
// page window in blue and is left out of the layers, so drawing it would spoil the comparison.
TEST_F(BrowserIoTest, SnapshotsEqualTheSurfacesTheyCameFrom) {
  // The page window at (30, 20), 120 x 80, in its own colour; "b" reaches
  // past its parent and is cut there; "hidden" is not drawn.
  std::string page = Describe(R"json({
    "address": "http://www.example.com/", "plugin": "@PLUGIN@", "type": "@MIME@", "size": [200, 120],
    "embeds": [{"id": "p1", "rect": [30, 20, 120, 80]}],
    "steps": [
      {"call": "p1", "method": "paint", "args": [3368601]},
      {"call": "p1", "method": "child", "args": ["a", 10, 10, 60, 40, 16711680]},
      {"call": "p1", "method": "child", "args": ["b", 40, 30, 100, 70, 65280]},
      {"call": "p1", "method": "child", "args": ["hidden", 0, 0, 120, 80, 255, 1]},
      {"snapshot": "p1"},
      {"snapshot": "page", "file": "whole.png"}
    ]})json");
  Json::Value manifest(Json::objectValue);
  // The snapshots are already written when this callback runs, but the windows still exist, so
  // their surfaces can be dumped for comparison. After Finish there would be no page window to ask
  // for.
  PageRun run = RunHere(page, [&](sim_browser::Browser& browser) {
    win::HWND hwnd = browser.PageWindow("p1");
    Json::Value embed(Json::objectValue), whole(Json::objectValue);
    embed["png"] = Path("out/p1.png");
    embed["size"] = ParseJson("[120, 80]");
    whole["png"] = Path("out/whole.png");
    whole["size"] = ParseJson("[200, 120]");
    // Listed from the bottom up, the order in which they are composited: at (50, 40) both children
    // cover the page window and the expected colour is the green of "b".
    struct {
      win::HWND hwnd;
      const char* name;
      int x, y;
    } layers[] = {{hwnd, "page.raw", 0, 0},
                  {ChildNamed(hwnd, "a"), "a.raw", 10, 10},
                  {ChildNamed(hwnd, "b"), "b.raw", 40, 30}};
    Json::Value frame = Layer(0, 0, 0, 0, 200, 120);
    Dump(browser.BrowserWindow(), "frame.raw", &frame);
    whole["layers"].append(frame);
    for (const auto& l : layers) {
      Json::Value in_embed = Layer(l.x, l.y, 0, 0, 120, 80);
      Dump(l.hwnd, l.name, &in_embed);
      embed["layers"].append(in_embed);
      // Copied after Dump, so the page's entry reuses the raw file and its size; only the place
      // and the clip differ between the two pictures.
      Json::Value in_page = in_embed;
      in_page["at"] = ParseJson("[" + std::to_string(30 + l.x) + ", " + std::to_string(20 + l.y) + "]");
      // A nonzero x marks a child here, since the page window is the one layer at 0. Children are
      // cut to the page window's edges in the page, the page window itself to the whole 200 x 120
      // page.
      in_page["clip"] = ParseJson(l.x ? "[30, 20, 150, 100]" : "[0, 0, 200, 120]");
      whole["layers"].append(in_page);
    }
    embed["expect"] = ParseJson(
        "[[5, 5, [51, 102, 153]], [15, 15, [255, 0, 0]], [50, 40, [0, 255, 0]], [119, 79, [0, 255, 0]]]");
    // The same points moved by (30, 20): (15, 15) in the embed becomes (45, 35) and its last pixel
    // (119, 79) becomes (149, 99). The two white points lie outside the embed.
    whole["expect"] = ParseJson(
        "[[10, 10, [255, 255, 255]], [45, 35, [255, 0, 0]], [149, 99, [0, 255, 0]], [160, 110, [255, "
        "255, 255]]]");
    manifest["pictures"].append(embed);
    manifest["pictures"].append(whole);
  });
  // The text after << is evaluated only when the assertion fails, and then there is a first report
  // to show.
  ASSERT_TRUE(run.reports.empty()) << run.reports[0];
  Write("manifest.json", manifest.toStyledString());
  std::string output;
  EXPECT_EQ(Command("/usr/bin/python3 " + std::string(QOR_SOURCE_DIR) +
                        "/sim/browser/tests/check_snapshot.py " + Path("manifest.json") + " 2>&1",
                    &output),
            0)
      << output;
}

// Covers the mapping from URL to file, the reason handed to the plug-in and the record kept of
// each request. Both embeds ask before anything is pumped, and p2 is destroyed with its request
// still waiting.
TEST_F(BrowserIoTest, DownloadsComeOnlyFromTheUrlMap) {
  Write("site/a b.txt", "spaced");
  Write("site/n.txt", "second time");
  Write("site/q.txt", "no query");
  Write("deepsite/d.txt", "deeper");
  // Lies beside the mapped folder, where "../secret.txt" would really find it, so the refusal is
  // shown to come from the path and not from a missing file.
  Write("secret.txt", "outside");
  // clang-format off
  struct { const char* url; int retries; const char* outcome; int reason; } cases[] = {
      {"http://www.example.com/a%20b.txt",       0, "delivered", 0},
      {"http://www.example.com/q.txt?v=1#top",   0, "delivered", 0},
      {"http://www.example.com/deep/d.txt",      0, "delivered", 0},   // the longer prefix wins
      {"http://www.example.com/../secret.txt",   0, "not served: a path that would leave the mapped folder", 1},
      {"http://www.example.com/%2E%2E/secret.txt", 0, "not served: a path that would leave the mapped folder", 1},
      {"http://www.example.com/sub/",            0, "not served: a folder, not a file", 1},
      {"http://www.example.com/missing.txt",     0, "not served: no file", 1},
      {"http://www.example.com/bad%zz",          0, "not served: a malformed escape", 1},
      {"https://elsewhere.example/x.txt",        0, "not served: not in the URL map", 1},
      {"http://www.example.com/r.txt",           0, "refused, as the description says", -1},
      {"http://www.example.com/n.txt",           1, "delivered without a file, as the description says", 0},
  };
  // clang-format on
  std::string steps;
  // One step per case, in order, so case i is step i + 1; the refused r.txt, at index 9, is
  // therefore Call(10) below. Each step ends in a comma because p2's steps follow.
  for (const auto& c : cases)
    steps += std::string(R"({"call": "p1", "method": "download", "args": [")") + c.url + "\", " +
             std::to_string(c.retries) + "]},";
  std::string page = Describe(R"json({
    "address": "http://www.example.com/", "plugin": "@PLUGIN@", "type": "@MIME@",
    "urls": {"http://www.example.com/": "site", "http://www.example.com/deep/": "deepsite"},
    "failures": [{"url": "http://www.example.com/r.txt", "refuse": true},
                 {"url": "http://www.example.com/n.txt", "no_file": true}],
    "page_functions": {"downloaded": {"json": [0]}},
    "embeds": [{"id": "p1", "rect": [0, 0, 10, 10]}, {"id": "p2", "rect": [10, 0, 10, 10]}],
    "steps": [)json" + steps + R"json(
      {"call": "p2", "method": "download", "args": ["http://www.example.com/q.txt", 0]},
      {"destroy": "p2"},
      {"pump": {"notified": 11}}
    ]})json");
  Write("page.json", page);
  PageRun run = RunHere(page);
  ASSERT_TRUE(run.reports.empty()) << run.reports[0];
  const Json::Value& downloads = run.results["downloads"];
  size_t n = sizeof cases / sizeof cases[0];
  // The pump waits for 11 notifications: ten of the eleven cases, r.txt being refused, and the
  // retry of n.txt. The list has 13 entries: the eleven first requests, p2's at index 11 and the
  // retry at index 12.
  ASSERT_EQ(downloads.size(), n + 2);  // the retry, and p2's request
  for (size_t i = 0; i < n; ++i) {
    // rfind from position 0 tests for a prefix, so an outcome may go on after the text given in
    // the table. A reason of -1 means the reason is not compared.
    EXPECT_EQ(downloads[static_cast<int>(i)]["outcome"].asString().rfind(cases[i].outcome, 0), 0u)
        << cases[i].url << ": " << downloads[static_cast<int>(i)]["outcome"].asString();
    if (cases[i].reason >= 0) {
      EXPECT_EQ(downloads[static_cast<int>(i)]["reason"].asInt(), cases[i].reason) << cases[i].url;
    }
  }
  EXPECT_EQ(run.Call(10)["result"].asInt(), 1) << "a refusal is NPERR_GENERIC_ERROR";
  EXPECT_EQ(downloads[static_cast<int>(n)]["outcome"].asString(), "dropped: the embed is gone");
  EXPECT_EQ(downloads[static_cast<int>(n + 1)]["outcome"].asString(), "delivered")
      << "n.txt the second time";

  // What the plug-in was given, through page_check.js.
  std::string checked;
  ASSERT_EQ(
      Command(std::string(QOR_NODE) + " " + kPageCheck + " " + Path("page.json") + " " + Path("out"),
              &checked),
      0)
      << checked;
  Json::Value check = ParseJson(checked);
  // Keyed by URL, so a later report for the same URL would replace an earlier one. The check on
  // r.txt uses count because operator[] would insert the missing key.
  std::map<std::string, Json::Value> reports;
  for (const Json::Value& call : check["calls"])
    reports[call["args"][0]["url"].asString()] = call["args"][0];
  EXPECT_EQ(reports["http://www.example.com/a%20b.txt"]["content"].asString(), "spaced");
  EXPECT_EQ(reports["http://www.example.com/q.txt?v=1#top"]["content"].asString(), "no query");
  EXPECT_EQ(reports["http://www.example.com/deep/d.txt"]["content"].asString(), "deeper");
  EXPECT_TRUE(reports["http://www.example.com/../secret.txt"]["content"].isNull());
  EXPECT_EQ(reports["http://www.example.com/n.txt"]["content"].asString(), "second time");
  // Entries 0 to 2 are the request, the new stream and the write of the first attempt, so index 3
  // is the as_file call that came without a file name.
  EXPECT_EQ(reports["http://www.example.com/n.txt"]["events"][3].asString(), "as_file without a name");
  EXPECT_EQ(reports.count("http://www.example.com/r.txt"), 0u) << "a refused request is never notified";
}

// Steps are counted from 1 in the reports. With the clock's scale at 0 the 100 ms of step 6 never
// pass, yet its 200 ms limit still ends the pump, so that limit does not depend on the stopped
// clock. The last step leaves an offset set on purpose, for the check after the run.
TEST_F(BrowserIoTest, PumpingStopsWhenItsConditionHoldsOrItsLimitRuns) {
  PageRun run = RunHere(Describe(R"json({
    "address": "http://www.example.com/", "plugin": "@PLUGIN@", "type": "@MIME@",
    "embeds": [{"id": "p1", "rect": [0, 0, 50, 50]}],
    "steps": [
      {"pump": {"painted": "p1"}},
      {"call": "p1", "method": "child", "args": ["a", 0, 0, 10, 10, 0]},
      {"resize": "p1", "rect": [5, 6, 70, 40]},
      {"pump": {"painted": "p1"}},
      {"clock": {"scale": 0}},
      {"pump": {"ms": 100, "timeout_ms": 200}},
      {"clock": "reset"},
      {"pump": {"scripts": 1, "timeout_ms": 100}},
      {"call": "p1", "method": "post", "args": ["one()"]},
      {"call": "p1", "method": "post", "args": ["two()"]},
      {"pump": {"scripts": 1}},
      {"pump": {"scripts": 1}},
      {"clock": {"offset_ms": 1000}}
    ]})json"),
                        [](sim_browser::Browser& browser) {
                          win::RECT r;
                          win::GetWindowRect(browser.PageWindow("p1"), &r);
                          EXPECT_EQ(r.left, 5);
                          // The resize rectangle is left, top, width and height: 6 + 40 gives a
                          // bottom edge of 46.
                          EXPECT_EQ(r.bottom, 46);
                        });
  ASSERT_EQ(run.reports.size(), 2u);
  EXPECT_TRUE(run.Reported("step 6: the pump's condition did not hold within 200 ms"))
      << "a stopped clock";
  EXPECT_TRUE(run.Reported("step 8: the pump's condition did not hold within 100 ms"))
      << "no script came";
  EXPECT_EQ(run.callbacks.size(), 2u) << "each pump stopped at its script";
  // One call for the window as first placed and one for the resize.
  EXPECT_EQ(run.results["embeds"]["p1"]["NPP_SetWindow"].size(), 2u);
  EXPECT_FALSE(qor_platform::ClockAdjusted(qor_platform::ClockKind::kTick))
      << "the run puts the clock back";
}

TEST_F(BrowserIoTest, TheWindowObjectTheBrowserWindowAndTheRunsEnvironment) {
  // One variable starts unset and the other with a value, so that both ways of putting the
  // environment back are tested: removing a variable and restoring its old text.
  unsetenv("QOR_EXE_DIR");
  setenv("QOR_SETTINGS_FILE", "/before", 1);
  PageRun run = RunHere(Describe(u8R"json({
    "address": "http://www.example.com/", "plugin": "@PLUGIN@", "type": "@MIME@",
    "environment": {"QOR_EXE_DIR": "tree", "QOR_SETTINGS_FILE": "tree/settings.reg"},
    "embeds": [{"id": "p1", "rect": [0, 0, 50, 50]}, {"id": "p2", "rect": [50, 0, 50, 50]}],
    "steps": [
      {"call": "p1", "method": "windowProperty", "args": ["answer", 42]},
      {"call": "p1", "method": "windowProperty", "args": ["name", "中文"]},
      {"call": "p2", "method": "windowProperty", "args": ["answer", 2.5]},
      {"call": "p1", "method": "windowProperty", "args": ["location", 1]},
      {"call": "p1", "method": "browserWindow"},
      {"destroy": "p2"}
    ]})json"),
                        [&](sim_browser::Browser& browser) {
                          // The description's relative paths arrive as full paths under the
                          // scratch folder.
                          EXPECT_EQ(std::string(getenv("QOR_EXE_DIR")), Path("tree"));
                          EXPECT_EQ(std::string(getenv("QOR_SETTINGS_FILE")), Path("tree/settings.reg"));
                          EXPECT_EQ(browser.PageWindow("p2"), nullptr);
                          // (60, 10) lay inside p2, which spanned 50 to 100 across; with p2
                          // destroyed the point falls through to the browser's window, while p1
                          // still holds (10, 10).
                          EXPECT_EQ(win::WindowFromPoint(win::POINT{60, 10}), browser.BrowserWindow())
                              << "p2's window is gone";
                          EXPECT_EQ(win::WindowFromPoint(win::POINT{10, 10}), browser.PageWindow("p1"));
                        });
  ASSERT_TRUE(run.reports.empty()) << run.reports[0];
  EXPECT_EQ(run.Call(1)["result"].asInt(), 42);
  EXPECT_EQ(run.Call(2)["result"].asString(), u8"中文");
  EXPECT_EQ(run.Call(3)["result"].asDouble(), 2.5) << "one window object for the page";
  EXPECT_FALSE(run.Call(4)["ok"].asBool()) << "location cannot be set";
  EXPECT_NE(run.Call(5)["result"].asInt(), 0);
  EXPECT_EQ(run.results["embeds"]["p2"]["NPP_Destroy"].asInt(), 0);
  EXPECT_EQ(getenv("QOR_EXE_DIR"), nullptr) << "the environment is put back";
  EXPECT_EQ(std::string(getenv("QOR_SETTINGS_FILE")), "/before");
  // The test set this variable itself, so the run puts "/before" back and the test must remove it,
  // or later tests in this process would see it.
  unsetenv("QOR_SETTINGS_FILE");
}

}  // namespace
