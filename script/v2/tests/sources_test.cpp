// Finding modules: the local script folder first (relative names never
// leave it), then host sources in the order added; linking by function
// name; the compiled-code cache with texts and files.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/win/event.h"
#include "v2_support.h"

namespace qor_script_v2_test {
namespace {

using qor_script_v2::FoundModule;
using qor_script_v2::Sources;

TEST_F(V2Test, RelativeNamesStayInTheScriptFolder) {
  scratch_.Write("script/a.qs", "x = 1;");
  scratch_.Write("script/sub/b.qs", "x = 1;");
  // This file really exists, so the lookups that fail below fail because the name leaves the
  // folder, not because nothing is there.
  scratch_.Write("outside.qs", "x = 1;");
  FoundModule found;
  EXPECT_TRUE(sources_.Find("a.qs", &found));
  EXPECT_TRUE(found.is_file);
  EXPECT_EQ(found.path, scratch_.path() + "/script/a.qs");
  // Both kinds of slash separate folders.
  EXPECT_TRUE(sources_.Find("sub\\b.qs", &found));
  EXPECT_TRUE(sources_.Find("sub/b.qs", &found));
  EXPECT_FALSE(sources_.Find("../outside.qs", &found));
  // One step down and two up: the name starts inside the folder but ends outside it.
  EXPECT_FALSE(sources_.Find("sub/../../outside.qs", &found));
  EXPECT_FALSE(sources_.Find("..\\outside.qs", &found));
  EXPECT_FALSE(sources_.Find("sub", &found));  // a folder is no module
  EXPECT_FALSE(sources_.Find("missing.qs", &found));
  // An absolute name is the file it names.
  EXPECT_TRUE(sources_.Find(scratch_.path() + "/outside.qs", &found));
  EXPECT_EQ(found.path, scratch_.path() + "/outside.qs");

  // StaysInside judges the name alone. Two dots count only as a whole part, so "..a" and "a.."
  // pass, while "a/.." is refused even though it leads no further than the folder itself. In the
  // last row a split at each 0x5C byte would leave ".." as a part of its own.
  const struct {
    const char* name;
    bool inside;
  } kNames[] = {{"a", true},     {"a/b", true},       {"..a", true}, {"a..", true},  {"..", false},
                {"a/..", false}, {"a\\..\\b", false}, {"/a", false}, {"\\a", false}, {"C:a", false},
                {"", false},     {"\xD5\x5C..", true}};  // a trail byte 0x5C is no separator
  for (const auto& n : kNames) EXPECT_EQ(Sources::StaysInside(n.name), n.inside) << n.name;
}

TEST_F(V2Test, HostSourcesAreAskedAfterTheFolderInTheirOrder) {
  // paths maps a function's name to a path, and texts maps that path to the module's text.
  MapSource first, second;
  first.paths["F"] = "p1";
  first.texts["p1"] = "function F() return 1; end";
  second.paths["F"] = "p2";
  second.texts["p2"] = "function F() return 2; end";
  second.paths["G"] = "p2g";
  second.texts["p2g"] = "function G() return 3; end";
  EXPECT_TRUE(sources_.Add(&first));
  EXPECT_TRUE(sources_.Add(&second));
  // A source can be added only once, and null is refused.
  EXPECT_FALSE(sources_.Add(&first));
  EXPECT_FALSE(sources_.Add(nullptr));

  Value result;
  ASSERT_TRUE(Call("function f() return F() * 10 + G(); end", {}, &result));
  // F comes from the first source and G from the second: 1 * 10 + 3. A result of 23 would mean
  // that the second source was asked first.
  EXPECT_EQ(result.Int(), 13);

  // A resolved path without a text is passed over.
  first.texts.erase("p1");
  // F was compiled from p1 a moment ago, yet the lookup now goes on to the second source and gives
  // 2.
  ASSERT_TRUE(Call("function f() return F(); end", {}, &result));
  EXPECT_EQ(result.Int(), 2);
  // The text is put back so that the next step sets the folder against a first source that could
  // answer.
  first.texts["p1"] = "function F() return 1; end";

  // The folder comes first.
  scratch_.Write("script/F", "function F() return 4; end");
  ASSERT_TRUE(Call("function f() return F(); end", {}, &result));
  EXPECT_EQ(result.Int(), 4);
  // Without this the folder's file would go on answering for F and hide the host sources.
  scratch_.Remove(scratch_.Path("script/F"));

  EXPECT_TRUE(sources_.Remove(&first));
  EXPECT_FALSE(sources_.Remove(&first));
  ASSERT_TRUE(Call("function f() return F(); end", {}, &result));
  EXPECT_EQ(result.Int(), 2);
  // The sources are locals of this test while sources_ belongs to the fixture, so they must be
  // taken out before they go out of scope.
  EXPECT_TRUE(sources_.Remove(&second));

  client_.Clear();
  EXPECT_FALSE(Call("function f() return F(); end", {}, &result));
  EXPECT_TRUE(result.IsNull());
  ASSERT_EQ(client_.Reports().size(), 1u);
  EXPECT_NE(client_.Reports()[0].find("链接错误：调用的函数F没有定义@1,21"), std::string::npos)
      << client_.Reports()[0];
}

TEST_F(V2Test, LinkFailuresAreReported) {
  // Each entry breaks at a different step: F's module holds only G, H takes two parameters and
  // calls a K that nobody has, and B doesn't compile.
  MapSource source;
  source.paths["F"] = "p";
  source.texts["p"] = "function G() end";
  source.paths["H"] = "ph";
  source.texts["ph"] = "function H(a, b) return K(); end";
  source.paths["B"] = "pb";
  source.texts["pb"] = "function B( end";
  sources_.Add(&source);
  // The first two reports give the place of the call in f. The third gives column 25 of H's own
  // text, where K is called.
  const struct {
    const char* source;
    const char* report;
  } kCases[] = {
      {"function f() return F(); end", "模块p中没有函数F@1,21"},
      {"function f() return H(1); end", "函数H需要2个参数@1,21"},
      {"function f() return H(1, 2); end", "模块ph中调用的函数K没有定义@1,25"},
      {"function f() return B(); end", "编译错误：应为名称"},
  };
  for (const auto& c : kCases) {
    client_.Clear();
    Value result;
    EXPECT_FALSE(Call(c.source, {}, &result)) << c.source;
    // The number of reports is left open here; only the first one is compared.
    ASSERT_FALSE(client_.Reports().empty()) << c.source;
    EXPECT_NE(client_.Reports()[0].find(c.report), std::string::npos)
        << c.source << " gave " << client_.Reports()[0];
  }
  sources_.Remove(&source);
  // A source that names no module, an entry that no module has.
  client_.Clear();
  Value result;
  EXPECT_FALSE(
      qor_script_v2::Engine(&cache_, sources_).RunFunction("nowhere.qs", "f", {}, &result, Context()));
  EXPECT_NE(client_.Reports().at(0).find("找不到模块nowhere.qs"), std::string::npos);
  client_.Clear();
  // This module is found and compiles, but it has only top-level code and no f to enter.
  EXPECT_FALSE(qor_script_v2::Engine(&cache_, sources_)
                   .RunFunction(WriteModule("x = 1;"), "f", {}, &result, Context()));
  EXPECT_NE(client_.Reports().at(0).find("调用的函数f没有定义"), std::string::npos)
      << client_.Reports().at(0);
}

TEST_F(V2Test, AnEmptySourceIsFoundByTheFunctionsName) {
  // The file is named after the function, without an extension, because that name is what gets
  // looked up when no module is given.
  scratch_.Write("script/Total", "function Total(a, b) return a + b; end");
  Value result;
  ASSERT_TRUE(qor_script_v2::Engine(&cache_, sources_)
                  .RunFunction("", "Total", {Value(2), Value(3)}, &result, Context()));
  EXPECT_EQ(result.Int(), 5);
}

TEST_F(V2Test, TheCacheKeepsModulesUntilTheirFileChanges) {
  const std::string name = WriteModule("function f() return 1; end");
  qor_script_v2::Engine engine(&cache_, sources_);
  Value result;
  ASSERT_TRUE(engine.RunFunction(name, "f", {}, &result, Context()));
  EXPECT_EQ(client_.Compiles(), 1);
  ASSERT_TRUE(engine.RunFunction(name, "f", {}, &result, Context()));
  EXPECT_EQ(client_.Compiles(), 1);  // from the cache
  // The first run missed the cache and the second hit it. The key of a file is "F:" and its full
  // path.
  EXPECT_EQ(cache_.Hits("F:" + sources_.local_folder() + name), 1);

  // A touched file compiles again.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The new text is as long as the old one, so the size can't show the change. The pause above
  // gives the file a later write time.
  scratch_.Write("script/" + name, "function f() return 2; end");
  ASSERT_TRUE(engine.RunFunction(name, "f", {}, &result, Context()));
  EXPECT_EQ(client_.Compiles(), 2);
  EXPECT_EQ(result.Int(), 2);

  // Texts are kept by their text.
  client_.Clear();
  ASSERT_TRUE(RunText("x = 1;"));
  ASSERT_TRUE(RunText("x = 1;"));
  EXPECT_EQ(client_.Compiles(), 1);
  // A text has "B:" and the text itself as its key, so the same text run twice is compiled once.
  EXPECT_EQ(cache_.Hits("B:x = 1;"), 1);

  // A failed compile is not kept, and its notices frame its reports.
  client_.Clear();
  EXPECT_FALSE(RunText("x = ;"));
  EXPECT_FALSE(RunText("x = ;"));
  EXPECT_EQ(client_.Compiles(), 2);
  // The last notice is the end of the failed compile, so no run was begun after it.
  EXPECT_EQ(client_.Notices().back(), "CompileEnd:0");
}

TEST_F(V2Test, AFileWithAUtf8MarkIsConverted) {
  // "誠" in UTF-8, printed as GBK.
  scratch_.Write("script/u.qs",
                 "\xEF\xBB\xBF"
                 "function f() Print('\xE8\xAA\xA0'); end");
  Value result;
  ASSERT_TRUE(qor_script_v2::Engine(&cache_, sources_).RunFunction("u.qs", "f", {}, &result, Context()))
      << (client_.Reports().empty() ? "" : client_.Reports()[0]);
  // The character's second byte in GBK is 0x5C, the backslash, and it comes right before the
  // closing quote. It must not be read as an escape there.
  EXPECT_EQ(client_.Prints(), std::vector<std::string>{"\xD5\x5C"});
}

// A source being asked is not removed under its feet: Remove waits.
class BlockingSource : public qor_script_v2::IExtenalSource {
 public:
  // entered tells the test that a lookup is inside Resolve, and release lets that lookup go on.
  win::Event entered{true, false};
  win::Event release{true, false};
  const char* GetSource(const char*) override { return "function F() end"; }
  bool Resolve(std::string& path, const char*) override {
    entered.Set();
    // The wait has a limit, so a test that goes wrong ends after ten seconds instead of hanging.
    release.Wait(10000);
    path = "p";
    return true;
  }
};

TEST_F(V2Test, RemovingASourceWaitsForACallIntoIt) {
  BlockingSource source;
  sources_.Add(&source);
  std::thread finder([&] {
    FoundModule found;
    EXPECT_TRUE(sources_.Find("F", &found));
  });
  // Remove may start only once the lookup is inside the source. Otherwise it could win the race,
  // and Find would have nothing to ask.
  ASSERT_EQ(source.entered.Wait(10000), win::WAIT_OBJECT_0);
  std::atomic<bool> removed{false};
  std::thread remover([&] {
    sources_.Remove(&source);
    removed = true;
  });
  // This gives a Remove that doesn't wait the time to return and set the flag, which the next
  // check would then catch.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(removed);
  source.release.Set();
  // The lookup has to end first, since Remove can return only after it.
  finder.join();
  remover.join();
  EXPECT_TRUE(removed);
}

}  // namespace
}  // namespace qor_script_v2_test
