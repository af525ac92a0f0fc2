// Configuration rules: categories and their handles, condition texts against
// rule conditions (ranges, regular expressions, data fetched through the
// callback), the request the callback is sent, the one-file cache, and the
// refusals.
#include "base/config/cfg_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/table/table.h"
#include "platform/testing/own_process.h"
#include "platform/testing/scratch_test.h"

namespace {

// The rule engine is process-wide: its categories count their handles from 0
// across the process, keep the folder they were made with, and nothing undoes
// the first initialisation.
QOR_OWN_PROCESS("CfgRulesTest.*");

using qor_base::GetCfgRule;
using qor_base::Rule;

// What the data callback answers and what it was asked.
struct Data {
  std::vector<std::string> requests;
  std::string schema;  // empty: answer null
  int rows = 1;
  void (*fill)(table_t*) = nullptr;
};
Data g_data;

void* Answer(const char* request) {
  g_data.requests.push_back(request);
  if (g_data.schema.empty()) return nullptr;
  table_t* t = table_create(g_data.schema.c_str(), g_data.rows, "object");
  if (g_data.fill) g_data.fill(t);
  return t;
}

void FillObject(table_t* t) {
  table_set_str(t, 0, table_col_index(t, "name"), "\xB9\xE3\xB7\xA2 ETF", 0);  // "广发 ETF"
  table_set_int(t, 0, table_col_index(t, "market"), 1);
  table_set_buff(t, 0, table_col_index(t, "code"), "SH60", 4, 0);  // padded with zeros
  table_set_double(t, 0, table_col_index(t, "x"), 0);
  table_set_int64(t, 0, table_col_index(t, "big"), 5000000000);
}

class CfgRulesTest : public qor_test::ScratchTest {
 protected:
  CfgRulesTest() {
    g_data = Data();
    Write("rules/rule_targets.xml",
          "<targets><target name=\"stock\" service=\"service=quote&amp;type=info\" "
          "where_field=\"obj;type\"/>"
          "<target name=\"all\" service=\"service=all\"/><target service=\"nameless\"/></targets>");
  }

  // "folder=" the rule folder, with "\" as the system writes it.
  void Init() {
    ASSERT_EQ(qor_base::InitCfgRules(("folder=" + Backslashed(dir_) + "\\rules").c_str(), Answer), 0);
  }

  static std::string Backslashed(std::string s) {
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  }

  static std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text)
      out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    return out;
  }

  // A rule file of the category "cat" with one rule "hit" of one condition.
  void OneCondition(const std::string& file, const std::string& condition, const char* target = "") {
    Write("rules/cat/" + file + ".xml",
          "<rules target=\"" + std::string(target) + "\"><rule id=\"hit\"><conditions><condition>" +
              Escaped(condition) +
              "</condition></conditions><actions><action type=\"t\">v</action>"
              "</actions></rule></rules>");
  }
};

TEST_F(CfgRulesTest, CategoriesCountFromZeroAndWorkBeforeInitialisation) {
  EXPECT_EQ(qor_base::CreateCfgCategory("early", nullptr), 0);
  EXPECT_EQ(qor_base::CreateCfgCategory("early", Answer), 0);
  qor_base::CfgCategory category;
  ASSERT_EQ(qor_base::QueryCfgCategory(0, &category), 0);
  EXPECT_EQ(category.name, "early");
  EXPECT_EQ(category.path, "early/");
  Rule rule;
  EXPECT_EQ(GetCfgRule(0, "f", "a=1", &rule), -3);
  EXPECT_EQ(qor_base::InitCfgRules(nullptr, Answer), -1);
  EXPECT_EQ(GetCfgRule(0, "f", "a=1", &rule), -3);

  Init();
  EXPECT_EQ(qor_base::CreateCfgCategory("cat", nullptr), 1);
  ASSERT_EQ(qor_base::QueryCfgCategory("cat", &category), 0);
  EXPECT_EQ(category.path, dir_ + "/rules/cat/");
  ASSERT_EQ(qor_base::QueryCfgCategory("early", &category), 0);
  EXPECT_EQ(category.path, "early/");  // fixed when it was made
  EXPECT_EQ(qor_base::QueryCfgCategory("none", &category), -1);
  EXPECT_EQ(qor_base::QueryCfgCategory(nullptr, &category), -1);
  EXPECT_EQ(qor_base::QueryCfgCategory(1, nullptr), -1);
  EXPECT_EQ(qor_base::CreateCfgCategory(nullptr, nullptr), -1);
  EXPECT_EQ(qor_base::DestroyCfgCategory(0), 0);
  EXPECT_EQ(qor_base::DestroyCfgCategory(0), -1);
  EXPECT_EQ(qor_base::QueryCfgCategory(0, &category), -1);
  EXPECT_EQ(qor_base::CreateCfgCategory("early", nullptr), 2);  // handles are never reused
  EXPECT_EQ(GetCfgRule(0, "f", "a=1", &rule), -4);
}

TEST_F(CfgRulesTest, ConditionsAgainstRuleConditions) {
  Init();
  const int cat = qor_base::CreateCfgCategory("cat", Answer);
  g_data.schema = "name:s;market:i;code:8c;x:d;big:q;when:T;flag:b";
  g_data.fill = FillObject;
  // clang-format off
  struct Case { const char* query; const char* condition; bool holds; } cases[] = {
      {"price<10",              "price<10",       true},   // upper is 10 - 0.000001
      {"price<10",              "price<=9.9",     false},
      {"x<=0",                  "x<1",            true},
      {"price>=5;price<=5",     "price=5",        true},   // the range's ends
      {"price>5;price<7",       "price=6",        false},
      {"price>5",               "price>5",        true},
      {"price>5",               "price>=5.000002", false},
      {"price<3;price>4",       "price<10",       false},  // an empty range
      {"obj=SH600000",          "obj=SH60.*",     true},   // a regular expression, whole text
      {"obj=SH600000",          "obj=SH6",        false},
      {"obj=SH600000",          "obj=[",          false},  // no valid expression
      {"obj=SH600000",          "name=.*ETF",     true},   // a text cell fetched
      {"obj=SH600000",          "code=SH60",      true},   // a padded fixed-text cell
      {"obj=SH600000",          "market>=1",      true},   // a number fetched
      {"obj=SH600000",          "market=1",       true},
      {"obj=SH600000",          "market<1",       false},
      {"obj=SH600000",          "x>=0",           true},   // a cell of 0 is a valid range
      {"obj=SH600000",          "big>4999999999", true},
      {"obj=SH600000",          "when<=0",        true},   // a time cell counts as 0
      {"obj=SH600000",          "flag>=0",        false},  // no number in a binary cell
      {"obj=SH600000",          "missing>=0",     false},
      {"obj=SH600000",          "obj=SH600000",   true},
      {"obj=SH600000;price=1x", "price=1",        false},  // a text value, not a number
      {"a=x;",                  "a=x",            true},   // an empty last piece
  };
  // clang-format on
  int i = 0;
  for (const Case& c : cases) {
    const std::string file = "case" + std::to_string(i++);
    OneCondition(file, c.condition, "stock");
    Rule rule;
    EXPECT_EQ(GetCfgRule(cat, file.c_str(), c.query, &rule), c.holds ? 0 : -1)
        << c.query << " against " << c.condition;
    if (c.holds) {
      EXPECT_EQ(rule.id, "hit");
      EXPECT_EQ(rule.actions, (std::vector<std::pair<std::string, std::string>>{{"t", "v"}}));
    }
  }
}

TEST_F(CfgRulesTest, TheRequestCarriesTheWhereFieldsAndNoExtraKeys) {
  Init();
  const int cat = qor_base::CreateCfgCategory("cat", nullptr);  // the default callback
  OneCondition("stock", "market>=1", "stock");
  OneCondition("all", "market>=1", "all");
  OneCondition("none", "market>=1", "unknown");
  Rule rule;
  // clang-format off
  struct Case { const char* file; const char* query; const char* request; } cases[] = {
      {"stock", "x=1;obj=SH600000;type>=2",      "service=quote&type=info&where=obj=SH600000;type>=2;"},
      {"stock", "obj=SH6&service=evil;type=1",   "service=quote&type=info&where=type=1;"},
      {"stock", "obj=a;obj=b",                   "service=quote&type=info&where=obj=a;obj=b;"},
      {"all",   "x=1;obj=SH6&k=v;y<2",           "service=all&where=x=1;y<2"},
      {"all",   "x=1;y<2;",                      "service=all&where=x=1;y<2;"},
  };
  // clang-format on
  for (const Case& c : cases) {
    g_data.requests.clear();
    EXPECT_EQ(GetCfgRule(cat, c.file, c.query, &rule), -1) << c.query;  // no data: the rule fails
    ASSERT_EQ(g_data.requests.size(), 1u) << c.query;
    EXPECT_EQ(g_data.requests[0], c.request);
  }
  // An unknown target fetches nothing.
  g_data.requests.clear();
  EXPECT_EQ(GetCfgRule(cat, "none", "obj=1", &rule), -1);
  EXPECT_TRUE(g_data.requests.empty());
}

TEST_F(CfgRulesTest, RulesBlocksAndTheFetchOnceAPerTarget) {
  Init();
  const int cat = qor_base::CreateCfgCategory("cat", Answer);
  g_data.schema = "market:i";
  g_data.fill = [](table_t* t) { table_set_int(t, 0, 0, 2); };
  Write("rules/cat/blocks.xml", R"(<rules target="stock">
    <rule id="never"/>
    <rule id="both"><conditions><condition>market=1</condition><condition>obj=SH.*</condition></conditions></rule>
    <rule id="either" target="all">
      <conditions><condition>market=5</condition></conditions>
      <conditions><condition>market=2</condition><condition>junk</condition></conditions>
      <actions><action type="a">1</action><action type="b"/></actions>
      <actions><action type="c"><x/>text</action></actions>
    </rule>
    <rule id="last"><conditions/></rule>
  </rules>)");
  Rule rule;
  rule.actions.push_back({"kept", ""});
  ASSERT_EQ(GetCfgRule(cat, "blocks", "obj=SH600000", &rule), 0);
  EXPECT_EQ(rule.id, "either");
  EXPECT_EQ(rule.actions, (std::vector<std::pair<std::string, std::string>>{
                              {"kept", ""}, {"a", "1"}, {"b", ""}, {"c", ""}}));
  // One fetch for "stock", one for "all".
  EXPECT_EQ(g_data.requests.size(), 2u);

  Rule untouched;
  untouched.id = "as it was";
  g_data.fill = [](table_t* t) { table_set_int(t, 0, 0, 9); };
  ASSERT_EQ(GetCfgRule(cat, "blocks", "obj=SH600000", &untouched), 0);
  EXPECT_EQ(untouched.id, "last");  // an empty block holds for every query

  g_data.rows = 2;  // not one row: no value
  Rule other;
  ASSERT_EQ(GetCfgRule(cat, "blocks", "obj=SH600000", &other), 0);
  EXPECT_EQ(other.id, "last");
}

TEST_F(CfgRulesTest, OneFileIsCachedPerCategory) {
  Init();
  const int cat = qor_base::CreateCfgCategory("cat", Answer);
  OneCondition("stock", "a=1");
  OneCondition("fund", "a=1");
  Rule rule;
  ASSERT_EQ(GetCfgRule(cat, "stock", "a=1", &rule), 0);
  ASSERT_EQ(GetCfgRule(cat, "fund", "a=1", &rule), 0);
  OneCondition("fund", "a=2");
  EXPECT_EQ(GetCfgRule(cat, "fund", "a=1", &rule), 0);  // the cached file
  ASSERT_EQ(GetCfgRule(cat, "stock", "a=1", &rule), 0);
  EXPECT_EQ(GetCfgRule(cat, "fund", "a=1", &rule), -1);  // read again
  EXPECT_EQ(GetCfgRule(cat, "fund", "a=2", &rule), 0);
  // A file that cannot be loaded leaves the cache as it was.
  Write("rules/cat/bad.xml", "<rules><rule></rules>");
  Write("rules/cat/norules.xml", "<other/>");
  EXPECT_EQ(GetCfgRule(cat, "bad", "a=1", &rule), -1);
  EXPECT_EQ(GetCfgRule(cat, "norules", "a=1", &rule), -1);
  EXPECT_EQ(GetCfgRule(cat, "missing", "a=1", &rule), -1);
  OneCondition("fund", "a=3");
  EXPECT_EQ(GetCfgRule(cat, "fund", "a=2", &rule), 0);
}

// A text cell of a data answer is outside input: a megabyte of it is
// matched without deep recursion, and a pattern that would need more than
// the matcher's limits fails its condition.
TEST_F(CfgRulesTest, LongTextCellsMatchWithinBoundedStack) {
  Init();
  const int cat = qor_base::CreateCfgCategory("long", Answer);
  g_data.schema = "name:s";
  static std::string cell;
  g_data.fill = [](table_t* t) { table_set_str(t, 0, 0, cell.c_str(), 0); };
  const std::string mib(1 << 20, 'x');
  struct Case {
    std::string text;
    const char* condition;
    bool holds;
  } cases[] = {
      {mib + "ETF", "name=.*ETF.*", true},
      {mib.substr(0, mib.size() / 2) + "ETF" + mib.substr(0, mib.size() / 2), "name=.*ETF.*", true},
      {mib, "name=.*ETF.*", false},
      {mib, "name=x*", true},
      {mib, "name=(x|y)*", false},  // beyond the matcher's heap limit: no match
  };
  int i = 0;
  for (const Case& c : cases) {
    cell = c.text;
    const std::string file = "long" + std::to_string(i++);
    Write("rules/long/" + file + ".xml",
          "<rules target=\"stock\"><rule id=\"hit\"><conditions><condition>" + std::string(c.condition) +
              "</condition></conditions></rule></rules>");
    Rule rule;
    EXPECT_EQ(GetCfgRule(cat, file.c_str(), "obj=SH600000", &rule), c.holds ? 0 : -1) << c.condition;
  }
  // Its path names this test's folder.
  EXPECT_EQ(qor_base::DestroyCfgCategory(cat), 0);
}

TEST_F(CfgRulesTest, Refusals) {
  Init();
  const int cat = qor_base::CreateCfgCategory("cat", Answer);
  OneCondition("f", "a=1");
  Write("rules/f.xml", "<rules><rule id=\"outside\"><conditions/></rule></rules>");
  Rule rule;
  // clang-format off
  struct Case { int handle; const char* file; const char* query; Rule* out; int result; } cases[] = {
      {cat,     "f",       ";",      &rule,   -2},
      {cat,     "f",       "=1;<2",  &rule,   -2},  // nothing parses
      {cat,     nullptr,   "a=1",    &rule,   -2},
      {cat,     "f",       nullptr,  &rule,   -2},
      {cat,     "f",       "a=1",    nullptr, -2},
      {cat + 9, "f",       "a=1",    &rule,   -4},
      {cat,     "../f",    "a=1",    &rule,   -1},  // outside the category's folder
      {cat,     "..\\f",   "a=1",    &rule,   -1},
      {cat,     "sub/f",   "a=1",    &rule,   -1},
      {cat,     "f",       "a=1",    &rule,   0},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(GetCfgRule(c.handle, c.file, c.query, c.out), c.result) << (c.file ? c.file : "null");
  // Initialising again keeps the categories and forgets the targets.
  ASSERT_EQ(qor_base::InitCfgRules("other=1&folder=", nullptr), 0);
  EXPECT_EQ(GetCfgRule(cat, "f", "a=1", &rule), 0);
  qor_base::CfgCategory category;
  EXPECT_EQ(qor_base::QueryCfgCategory(cat, &category), 0);
}

}  // namespace
