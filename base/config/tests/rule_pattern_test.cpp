// Rule patterns: ECMAScript's reading of the syntax (std::regex is the
// oracle on short texts), the whole text matched, and the limits that bound
// a match on long outside text.
#include "base/config/rule_pattern_internal.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "base/log/appender.h"
#include "base/log/qor_log.h"

namespace {

using qor_base::rules::RulePattern;

TEST(RulePatternTest, AgreesWithEcmaScriptOnShortTexts) {
  // The shipped rule files' forms first, then the ECMAScript features whose
  // defaults differ between engines.
  const char* patterns[] = {
      "SH.*",         ".*ETF",       ".*(ETF|\xBB\xF9\xBD\xF0).*",
      "SH60[0-9]{4}", "a|ab",        "(a|ab)(c|bcd)(d*)",
      "\\d+\\.\\d*",  "\\w+\\s\\w+", "[^x]*",
      "a.c",          "(?:ab)+",     "(?=a)a.",
      "(?!b)..",      "(a)\\1",      "\\bfoo\\b.*",
      "x*?y",         "^ab$",        "ab$",
      "\\x41B",       "\\u0041B",    "[\\]a]+",
      "a{2,3}",       "\\.",         "[a-c]+",
      "\\S+",         "\\D\\W",      "[\\s\\d]+",
      "(a*)*b",       ".*",          "",
  };
  const char* texts[] = {
      "SH600000",
      "\xB9\xE3\xB7\xA2 ETF",
      "x\xBB\xF9\xBD\xF0y",
      "a",
      "ab",
      "abcd",
      "abbcdd",
      "12.",
      "1.5",
      "foo bar",
      "a\nc",
      "a\rc",
      "abc",
      "abab",
      "ac",
      "aa",
      "b",
      "foo",
      "foo x",
      "xxy",
      "ab\n",
      "AB",
      "]a]",
      "aaa",
      "aaaa",
      ".",
      "",
      "  7",
      "x!",
      "aab",
      "SH6000001",
  };
  for (const char* p : patterns) {
    auto ours = RulePattern::Compile(p);
    ASSERT_TRUE(ours) << p;
    const std::regex oracle(p, std::regex::ECMAScript);
    for (const char* t : texts)
      EXPECT_EQ(ours->Matches(t), std::regex_match(std::string(t), oracle)) << p << " on " << t;
  }
  // A reference to a group that has not matched matches the empty text, as
  // ECMAScript has it (libstdc++'s std::regex fails it instead).
  EXPECT_TRUE(RulePattern::Compile("(a)|\\1b")->Matches("b"));
  for (const char* bad : {"[", "(", "a{2,1}", "*a", "a)", "(?<", "[b-a]"}) {
    EXPECT_FALSE(RulePattern::Compile(bad)) << bad;
    EXPECT_THROW(std::regex(bad, std::regex::ECMAScript), std::regex_error) << bad;
  }
}

std::mutex g_lock;
std::vector<std::string>* g_lines = nullptr;

void OnLog(const qor_base::LogRespond* respond, void*) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_lines && respond->kind == 1) g_lines->push_back(static_cast<const char*>(respond->text));
}

TEST(RulePatternTest, AMegabyteIsMatchedAndALimitFailsWithOneLine) {
  static bool attached = [] {
    qor_base::QorLog::GetInstance()
        ->GetCategoryIns("rule_pattern_probe")
        ->AttachAppender(qor_base::CallAppender::CreateAppender("probe", OnLog, nullptr));
    return true;
  }();
  (void)attached;
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_lines = &lines;
  }
  const std::string mib(1 << 20, 'a');
  EXPECT_TRUE(RulePattern::Compile(".*ETF.*")->Matches(mib + "ETF" + mib));
  EXPECT_FALSE(RulePattern::Compile(".*ETF.*")->Matches(mib + mib));
  EXPECT_TRUE(RulePattern::Compile("a*b?")->Matches(mib));
  EXPECT_TRUE(RulePattern::Compile("(?:a|b)+c")->Matches("abc"));
  {
    std::lock_guard<std::mutex> hold(g_lock);
    EXPECT_TRUE(lines.empty());
  }
  // Each repetition of a group keeps a backtracking frame: a megabyte of
  // them is more than the heap limit allows.
  EXPECT_FALSE(RulePattern::Compile("(?:a|b)+c")->Matches(mib + "c"));
  // Nested repeats that fail take exponential steps: the match limit ends it.
  EXPECT_FALSE(RulePattern::Compile("(a*)*b")->Matches(std::string(40, 'a') + "cb"));
  std::lock_guard<std::mutex> hold(g_lock);
  g_lines = nullptr;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("(?:a|b)+c"), std::string::npos) << lines[0];
}

}  // namespace
