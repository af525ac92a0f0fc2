// Page descriptions are checked whole before a run starts, and the UTF-8
// check the page boundary relies on.
#include <gtest/gtest.h>

#include <string>

#include "sim/browser/page.h"
#include "sim/browser/utf8_internal.h"

namespace {

// The embeds text lands inside the array, so an empty string gives an empty list. The rest is
// pasted straight after the array and has to bring its own leading comma.
std::string Page(const std::string& embeds, const std::string& rest = "") {
  return R"({"address": "http://a/", "plugin": "p.so", "type": "t/x", "embeds": [)" + embeds + "]" +
         rest + "}";
}
// An embed with only an id and a rect. It names no type, so it relies on the page's "t/x".
const std::string kEmbed = R"({"id": "p1", "rect": [0, 0, 10, 10]})";

// One description exercises the defaults and the explicit values side by side: an embed with and
// without a type, relative and absolute folders, snapshots with and without a file name.
TEST(PageDescription, ReadsPathsAttributesAndSteps) {
  sim_browser::PageDescription page;
  std::string error;
  ASSERT_TRUE(sim_browser::ParsePage(
      Page(R"({"id": "p1", "rect": [5, 6, 10, 20], "attributes": [["src", "a"], ["id", "x"], ["bare"]]},
              {"id": "p2", "type": "t/y", "rect": [0, 0, 30, 4]})",
           R"(, "urls": {"http://a/": "site", "http://b/": "/srv"},
              "environment": {"QOR_EXE_DIR": "tree"},
              "steps": [{"pump": {"ms": 5}}, {"snapshot": "page"}, {"destroy": "p2"}, {"snapshot": "p1", "file": "x.png"}])"),
      "/base", &page, &error))
      << error;
  // A relative path is resolved against the base folder given to ParsePage.
  EXPECT_EQ(page.plugin, "/base/p.so");
  ASSERT_EQ(page.embeds.size(), 2u);
  // The element id comes from the "id" attribute, "x", and not from the embed's own "id", "p1",
  // which is the name the steps use.
  EXPECT_EQ(page.embeds[0].element_id, "x");
  // The first embed has no type and takes the page's; the second keeps its own.
  EXPECT_EQ(page.embeds[0].type, "t/x");
  EXPECT_EQ(page.embeds[1].type, "t/y");
  EXPECT_EQ(page.embeds[0].attributes[2].first, "bare");
  // An attribute given as a name alone is kept, with has_value telling it apart from one that has
  // a value.
  EXPECT_FALSE(page.embeds[0].has_value[2]);
  // The page reaches as far as the furthest edges: the width is the larger of 5 + 10 and 0 + 30,
  // the height the larger of 6 + 20 and 0 + 4. The two can come from different embeds, as here.
  EXPECT_EQ(page.width, 30);  // the embeds' extent
  EXPECT_EQ(page.height, 26);
  ASSERT_EQ(page.routes.size(), 2u);
  EXPECT_EQ(page.routes[0].folder, "/base/site");
  // An absolute folder is left as it is, while "site" above went under the base.
  EXPECT_EQ(page.routes[1].folder, "/srv");
  EXPECT_EQ(page.environment[0].second, "/base/tree");
  ASSERT_EQ(page.steps.size(), 4u);
  // With no file given, the name is made from the snapshot's target. The target "page" means the
  // whole page, so the embed stays empty; that is why no embed may be called "page".
  EXPECT_EQ(page.steps[1].file, "page.png");
  EXPECT_EQ(page.steps[1].embed, "");
  EXPECT_EQ(page.steps[3].file, "x.png");
}

// The steps are checked in order against the embeds alive at that point: destroying "p1" in step 1
// makes the call in step 2 an error, although the embed was declared. Messages count steps from 1,
// whereas the steps vector is indexed from 0.
TEST(PageDescription, RefusesWhatARunCouldNotCarryOut) {
  // clang-format off
  struct { std::string text; const char* error; } cases[] = {
      {"[]",                                                "not an object"},
      {"{",                                                 "not JSON"},
      {Page(kEmbed, R"(, "colour": 1)"),                    "unknown key \"colour\""},
      {R"({"address": "a", "type": "t", "embeds": [)" + kEmbed + "]}", "plugin is not a string"},
      {Page(""),                                            "at least one embed"},
      {Page(R"({"id": "p1", "rect": [0, 0, 0, 10]})"),      "width is not a whole number from 1"},
      {Page(kEmbed + "," + kEmbed),                         "two embeds are named \"p1\""},
      {Page(R"({"id": "page", "rect": [0, 0, 1, 1]})"),     "empty or \"page\""},
      {Page(R"({"id": "p1", "rect": [0, 0, 1, 1], "attributes": [["a", "b", "c"]]})"), "not [name] or [name, value]"},
      {Page(R"({"id": "p1", "rect": [0, 0, 1, 1], "attributes": [["a", ")" "\xFF" R"("]]})"), "is not UTF-8"},
      {Page(kEmbed, R"(, "environment": {"LD_PRELOAD": "x"})"), "unknown key \"LD_PRELOAD\""},
      {Page(kEmbed, R"(, "failures": [{"url": "u", "refuse": true, "reason": 1}])"), "needs one of refuse"},
      {Page(kEmbed, R"(, "steps": [{"call": "p9", "method": "m"}])"), "names no embed alive then: \"p9\""},
      {Page(kEmbed, R"(, "steps": [{"destroy": "p1"}, {"call": "p1", "method": "m"}])"), "step 2 names no embed alive"},
      {Page(kEmbed, R"(, "steps": [{"call": "p1", "method": "m", "args": [[1]]}])"), "not a string, number, boolean"},
      {Page(kEmbed, R"(, "steps": [{"call": "p1", "method": "m", "pump": {}}])"), "needs exactly one of"},
      {Page(kEmbed, R"(, "steps": [{"mouse": "drag", "at": [1, 1]}])"), "mouse is not move"},
      {Page(kEmbed, R"(, "steps": [{"mouse": "move", "at": [1, 1], "delta": 3}])"), "a delta but no wheel"},
      {Page(kEmbed, R"(, "steps": [{"key": "down", "vkey": 300}])"), "vkey is above 255"},
      {Page(kEmbed, R"(, "steps": [{"pump": {"ms": 5, "scripts": 1}}])"), "pump needs one of"},
      {Page(kEmbed, R"(, "steps": [{"clock": {"scale": -1}}])"), "scale is not a number"},
      {Page(kEmbed, R"(, "steps": [{"snapshot": "p1", "file": "../p1.png"}])"), "not a plain name ending in .png"},
      {Page(kEmbed, R"(, "steps": [{"snapshot": "p1", "file": "results.json"}])"), "not a plain name ending in .png"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Made anew for each case, so neither the page nor the error can carry over from the case
    // before.
    sim_browser::PageDescription page;
    std::string error;
    EXPECT_FALSE(sim_browser::ParsePage(c.text, "/base", &page, &error)) << c.text;
    // Only a fragment is looked for, so the wording around it may change without breaking the
    // case. The full message is printed when the fragment is missing.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << "\n  gave: " << error;
  }
}

// A page of components only: the library, then the steps.
std::string Components(const std::string& steps) {
  // These two steps come first, so whatever is appended starts at step 3 and finds "tc" alive. The
  // appended text has to begin with a comma.
  return R"({"address": "http://a/", "steps": [{"load": "lib.so"},
             {"create": "tc", "contract": "sim-test-component;1", "interface": "ISimTestComponent"})" +
         steps + "]}";
}

TEST(PageDescription, ReadsComponentSteps) {
  sim_browser::PageDescription page;
  std::string error;
  ASSERT_TRUE(sim_browser::ParsePage(Components(R"(,
      {"invoke": "tc", "method": "MakeVariant", "args": ["x"], "json": [0]},
      {"create": "v", "contract": "@other.example/thing;2", "interface": "nsISupports", "outer": true},
      {"pump": {"callbacks": 2}}, {"release": "tc"},
      {"create": "tc", "contract": "sim-test-component;1", "interface": "nsISupports"})"),
                                     "/base", &page, &error))
      << error;
  // With no plug-in and no embeds, a component step is enough to make the description acceptable.
  EXPECT_TRUE(page.plugin.empty());
  EXPECT_TRUE(page.components);
  // Two steps from Components and the five given here.
  ASSERT_EQ(page.steps.size(), 7u);
  EXPECT_EQ(page.steps[0].library, "/base/lib.so");
  // A contract id without a leading "@" gets the domain put in front; the "@other.example" one
  // below is taken unchanged.
  EXPECT_EQ(page.steps[1].contract, "@qor.example/sim-test-component;1") << "under the maker's domain";
  // The index counts the operation's outs, not all its parameters. MakeVariant has a single out,
  // so 0 is the only index it could take.
  EXPECT_EQ(page.steps[2].json_outs, std::vector<int>{0});
  EXPECT_EQ(page.steps[3].contract, "@other.example/thing;2");
  EXPECT_TRUE(page.steps[3].outer);
  EXPECT_EQ(page.steps[4].callbacks, 2);
  // The release in the step before frees the name. Without it, a second "tc" is refused as alive
  // already.
  EXPECT_EQ(page.steps[6].object, "tc") << "a name made again once released";
}

// Arguments are checked against the interface's call table, and only the in arguments are counted:
// Echo has three parameters but takes 1, its copy and unit count being outs. Types are not
// converted, so 1 is no boolean and 1.5 no long, while null is allowed for Mix's text. The
// IWhatever case spells out the list of known interfaces to its closing bracket, so a change to
// that list has to be made here too.
TEST(PageDescription, RefusesComponentStepsARunCouldNotCarryOut) {
  // clang-format off
  struct { std::string text; const char* error; } cases[] = {
      {R"({"address": "http://a/", "steps": [{"pump": {"ms": 1}}]})",            "neither a plug-in with embeds nor a component step"},
      {Components(R"(, {"mouse": "move", "at": [1, 1]})"),                       "step 3 needs a plug-in"},
      {Components(R"(, {"invoke": "other", "method": "Echo", "args": ["a"]})"),   "names no component object alive then: \"other\""},
      {Components(R"(, {"release": "tc"}, {"invoke": "tc", "method": "Greeting"})"), "step 4 names no component object alive then"},
      {Components(R"(, {"invoke": "tc", "method": "Nope"})"),                    "ISimTestComponent has no operation \"Nope\""},
      {Components(R"(, {"invoke": "tc", "method": "Echo"})"),                    "Echo takes 1 in arguments, not 0"},
      {Components(R"(, {"invoke": "tc", "method": "Echo", "args": [1]})"),       "argument 1 (in AString) is not a string"},
      {Components(R"(, {"invoke": "tc", "method": "Mix", "args": [1.5, true, null]})"), "(in long) is not a whole number within 32 bits"},
      {Components(R"(, {"invoke": "tc", "method": "Mix", "args": [1, 1, null]})"), "(in boolean) is not true or false"},
      {Components(R"(, {"invoke": "tc", "method": "StartWorker", "args": [1, {"callback": ""}, 0]})"), "names no page function"},
      {Components(R"(, {"invoke": "tc", "method": "StartWorker", "args": [1, "f", 0]})"), "(in callback) is not an object"},
      {Components(R"(, {"invoke": "tc", "method": "Greeting", "json": [1]})"),   "json index is not a whole number from 0 to 0"},
      {Components(R"(, {"create": "tc", "contract": "c;1", "interface": "nsISupports"})"), "makes \"tc\", which is alive already"},
      {Components(R"(, {"create": "x", "contract": "c;1", "interface": "IWhatever"})"), "IWhatever, which has no call table (known: nsISupports, nsIRunnable, ISimTestComponent, IWatchlistPort)"},
      {Components(R"(, {"create": "x", "contract": "", "interface": "nsISupports"})"), "empty contract id"},
  };
  // clang-format on
  for (const auto& c : cases) {
    sim_browser::PageDescription page;
    std::string error;
    EXPECT_FALSE(sim_browser::ParsePage(c.text, "/base", &page, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << "\n  gave: " << error;
  }
}

// The offset is where the bad sequence starts, not where it breaks off: "ab" followed by two bytes
// of a three-byte character gives 2, not 4. Text that is valid throughout gives its length, so two
// Chinese characters of three bytes each give 6. ED A0 80 would decode to U+D800 and F4 90 80 80
// to U+110000, which is why both fail at their first byte.
TEST(PageDescription, Utf8IsCheckedWhole) {
  // clang-format off
  struct { std::string bytes; size_t first_bad; } cases[] = {
      {"",                     0},
      {"plain",                5},
      {u8"中文",               6},
      {"\xF0\x9F\x98\x80",     4},   // outside the BMP
      {"a\x80",                1},   // a lone continuation byte
      {"\xC0\xAF",             0},   // overlong
      {"\xE0\x80\xAF",         0},   // overlong
      {"\xED\xA0\x80",         0},   // a surrogate
      {"\xF4\x90\x80\x80",     0},   // past U+10FFFF
      {"ab\xE4\xB8",           2},   // cut short
      {"\xFF",                 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    size_t expected = c.first_bad;
    EXPECT_EQ(sim_browser::FirstInvalidUtf8(c.bytes.data(), c.bytes.size()), expected) << c.bytes;
    // Validity is the offset reaching the end. The empty string and "\xFF" both give 0, but only
    // the first has length 0 and so counts as valid.
    EXPECT_EQ(sim_browser::IsValidUtf8(c.bytes), expected == c.bytes.size());
  }
}

}  // namespace
