// The rule folder of the formatting tests: rule targets and one file of the
// "DataFormat" category for the target "fmt_test", written once per process
// into a folder of its own and handed to qor_core's rule engine before the
// first formatting (the category takes its folder when it is made).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "core/format/cfg_rule_api.h"

namespace qor_format_test {

// clang-format off
inline const char kRules[] = R"(<rules target="">
<rule id="t1"><conditions><condition>matchtype=table</condition><condition>tablename=refused</condition></conditions>
  <actions><action type="fmt_func">tfmt_any</action></actions></rule>
<rule id="c1"><conditions><condition>matchtype=col</condition><condition>colname=hidden</condition></conditions>
  <actions><action type="need_format">0</action></actions></rule>
<rule id="c2"><conditions><condition>matchtype=col</condition><condition>colname=renamed</condition></conditions>
  <actions><action type="fmt_func">cfmt_raw</action><action type="new_name">renamed_to</action></actions></rule>
<rule id="c3"><conditions><condition>matchtype=col</condition><condition>colname=unknown</condition></conditions>
  <actions><action type="fmt_func">cfmt_nosuch</action></actions></rule>
<rule id="c4"><conditions><condition>matchtype=col</condition><condition>colname=vol</condition></conditions>
  <actions><action type="fmt_func">cfmt_default_volume</action><action type="func_param">{"digit":"3"}</action>
  <action type="func_param">{"%":"1","suffix":"x"}</action></actions></rule>
<rule id="c5"><conditions><condition>matchtype=col</condition><condition>colname=lots</condition></conditions>
  <actions><action type="need_format">1</action><action type="fmt_func">cfmt_default_volume</action>
  <action type="func_param">{"per":"w"}</action></actions></rule>
<rule id="c6"><conditions><condition>matchtype=col</condition><condition>colname=when</condition></conditions>
  <actions><action type="fmt_func">cfmt_time</action><action type="func_param">%Y-%m-%d %H:%M</action></actions></rule>
<rule id="c7"><conditions><condition>matchtype=col</condition><condition>colname=dict</condition></conditions>
  <actions><action type="fmt_func">cfmt_directory</action><action type="func_param">{"1":"one","2":"two"}</action></actions></rule>
<rule id="c8"><conditions><condition>matchtype=col</condition><condition>tablename=kind7</condition>
  <condition>tabletype=t_null</condition></conditions>
  <actions><action type="fmt_func">cfmt_raw</action><action type="new_name">null_kind</action></actions></rule>
<rule id="c9"><conditions><condition>matchtype=col</condition><condition>colname=blank</condition></conditions>
  <actions><action type="fmt_func">cfmt_raw</action><action type="new_name"></action></actions></rule>
<rule id="c10"><conditions><condition>matchtype=col</condition><condition>colname=nested_rule</condition></conditions>
  <actions><action type="fmt_func">cfmt_raw</action></actions></rule>
</rules>
)";
// clang-format on

class RuleEnvironment : public ::testing::Environment {
 public:
  // The order matters: the folder and both files must exist before InitCfgRules is given the path.
  // An ASSERT that fails here leaves SetUp at once, so the rule engine is not pointed at a
  // half-made folder.
  void SetUp() override {
    // mkdtemp writes the generated name over the six X characters, so this has to be a writable
    // array and not a pointer to a literal. The unique name keeps test processes running side by
    // side apart.
    char pattern[] = "/tmp/qor_format_rules_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The subfolder carries the name of the rule category, and the file below that of the target
    // the tests pass to FormatTable. Renaming either one here means changing the tests too.
    ASSERT_EQ(mkdir((folder_ + "/DataFormat").c_str(), 0700), 0);
    std::ofstream(folder_ + "/rule_targets.xml") << "<targets/>";
    // Each stream is a temporary that is destroyed at the end of its statement, which flushes and
    // closes the file. A named stream still open at the next call could leave the rule engine
    // reading an incomplete file.
    std::ofstream(folder_ + "/DataFormat/fmt_test.xml") << kRules;
    ASSERT_EQ(qor_core::InitCfgRules(("folder=" + folder_).c_str()), 0);
  }
  // Removal goes from the inside out, because rmdir only takes an empty folder: first the two
  // files, then the category folder, then the folder itself. A file added in SetUp has to be
  // unlinked here as well, or both folders stay behind.
  void TearDown() override {
    unlink((folder_ + "/DataFormat/fmt_test.xml").c_str());
    unlink((folder_ + "/rule_targets.xml").c_str());
    rmdir((folder_ + "/DataFormat").c_str());
    rmdir(folder_.c_str());
  }

 private:
  // The generated path, kept from SetUp so that TearDown removes the same folder.
  std::string folder_;
};

}  // namespace qor_format_test
