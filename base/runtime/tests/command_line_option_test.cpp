/*
 * Checks how command-line arguments become named options and how lookups answer. Each argument is
 * split at '&' into pairs and each pair at its first '=', and all arguments of one call feed the
 * same set of options. Lookups return 1 or 0 and leave the output value as it was on a miss, which
 * the tests see by filling it beforehand. The last two tests cover the CString overloads and the
 * class's run-time type record.
 */
#include "base/runtime/command_line_option.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qor_base::CQorCommandLineOption;

namespace {

// The field stored is the expected return of ParseCommandLine, which counts pairs accepted, not
// distinct names: "a=1&a=2" gives 2 though one option remains, with the later value.
struct Case {
  std::vector<std::string> args;
  int stored;
  std::vector<std::pair<std::string, std::string>> options;  // expected present
  std::vector<std::string> absent;
};

}  // namespace

TEST(CommandLineOptionTest, ParseCases) {
  // A pair needs a non-empty name and an '=', but its value may be empty. Names are case-sensitive
  // and spaces are kept. In the url case the second '=' stays in the value, while q has no '=' and
  // is not stored, so the count is 1.
  const Case cases[] = {
      {{"a=1&b=2"}, 2, {{"a", "1"}, {"b", "2"}}, {}},
      {{"a=1&a=2"}, 2, {{"a", "2"}}, {}},
      {{"url=http://x/?p=1&q"}, 1, {{"url", "http://x/?p=1"}}, {"q"}},
      {{"=v&novalue&&&"}, 0, {}, {"", "novalue"}},
      {{"&&&"}, 0, {}, {}},
      {{"Name=X"}, 1, {{"Name", "X"}}, {"name"}},
      {{"empty="}, 1, {{"empty", ""}}, {}},
      {{"prog=first", "WebURL=u", "DataType=3&SubPaneHeight=40"},
       4,
       {{"prog", "first"}, {"WebURL", "u"}, {"DataType", "3"}, {"SubPaneHeight", "40"}},
       {}},
      {{" a = b "}, 1, {{" a ", " b "}}, {"a"}},
      {{"键=值&名=甲"}, 2, {{"键", "值"}, {"名", "甲"}}, {}},
      {{}, 0, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    // The argv pointers lead into these writable copies, so the strings must stay in place until
    // parsing is done.
    std::vector<std::string> storage = c.args;
    for (std::string& s : storage) argv.push_back(&s[0]);
    CQorCommandLineOption options;
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
    EXPECT_EQ(c.stored, options.ParseCommandLine(static_cast<int>(argv.size()), argv.data()));
    for (const auto& kv : c.options) {
      std::string value = "unset";
      EXPECT_EQ(1, options.HasOpiton(kv.first.c_str())) << kv.first;
      EXPECT_EQ(1, options.GetOption(kv.first.c_str(), value)) << kv.first;
      EXPECT_EQ(kv.second, value) << kv.first;
    }
    for (const std::string& name : c.absent) {
      std::string value = "unchanged";
      EXPECT_EQ(0, options.HasOpiton(name.c_str())) << name;
      EXPECT_EQ(0, options.GetOption(name.c_str(), value)) << name;
      EXPECT_EQ("unchanged", value);
    }
  }
}

TEST(CommandLineOptionTest, AddOptionReplaces) {
  CQorCommandLineOption options;
  EXPECT_EQ(1, options.AddOption("SaveDataToClips", "1"));
  EXPECT_EQ(1, options.AddOption("SaveDataToClips", "0"));
  std::string value;
  EXPECT_EQ(1, options.GetOption("SaveDataToClips", value));
  EXPECT_EQ("0", value);
  EXPECT_EQ(0, options.GetOption(nullptr, value));
  EXPECT_EQ(0, options.HasOpiton(nullptr));
}

// The CString forms store and answer as the std::string forms do.
TEST(CommandLineOptionTest, CStringFormsAgreeWithTheStringForms) {
  CQorCommandLineOption options;
  EXPECT_EQ(1, options.AddOption("name", mfc::CString("浦发银行")));
  mfc::CString value("unchanged");
  EXPECT_EQ(1, options.GetOption("name", value));
  EXPECT_EQ(value, "浦发银行");
  std::string text;
  EXPECT_EQ(1, options.GetOption("name", text));
  EXPECT_EQ("浦发银行", text);
  // Reset so that the misses below can show that they leave the value alone.
  value = "unchanged";
  EXPECT_EQ(0, options.GetOption("other", value));
  EXPECT_EQ(value, "unchanged");
  EXPECT_EQ(0, options.GetOption(nullptr, value));
  EXPECT_EQ(1, options.AddOption("name", mfc::CString("")));
  EXPECT_EQ(1, options.GetOption("name", value));
  EXPECT_TRUE(value.IsEmpty());
}

TEST(CommandLineOptionTest, IsAnObjectWithItsRunTimeClass) {
  CQorCommandLineOption options;
  const mfc::CObject& object = options;
  const mfc::CRuntimeClass* record = object.GetRuntimeClass();
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->m_lpszClassName, "CQorCommandLineOption");
  EXPECT_EQ(record, QOR_RUNTIME_CLASS(CQorCommandLineOption));
  EXPECT_TRUE(object.IsKindOf(&mfc::CObject::classCObject));
  EXPECT_EQ(record->m_pBaseClass, &mfc::CObject::classCObject);
  // Lookup by name must yield the very same record, not an equal copy.
  EXPECT_EQ(mfc::CRuntimeClass::FromName("CQorCommandLineOption"), record);
  EXPECT_EQ(record->CreateObject(), nullptr) << "no dynamic creation";
}
