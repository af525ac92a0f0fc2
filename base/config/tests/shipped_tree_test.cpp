// The configuration tree the runtime ships (demo/cfg, converted to GBK in
// build/runtime/cfg), copied into the test's own tree: its configurations
// open, the profile store saves to the user folder, and its sample rules
// pick an object's item configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config/cfg_rules.h"
#include "base/config/config_manager.h"
#include "base/config/simple_config.h"
#include "base/config/tests/config_tree.h"
#include "base/table/table.h"

namespace {

// The tests copy the shipped configuration folder into a scratch tree and use it through the
// process-wide singletons. One reads shipped profile values and changes one, and the other loads
// the sample rules and asks for an item configuration. During a rule lookup control comes back
// into ObjectInfo, which logs the request in g_requests and answers with the name held in g_name.
// Both globals therefore have to be set before each lookup.
std::vector<std::string> g_requests;
std::string g_name;

// Answers with a one-row table of two 32-character columns. The code is the same in every case and
// only the name varies, so the name alone decides which rule applies.
void* ObjectInfo(const char* request) {
  g_requests.push_back(request);
  table_t* t = table_create("obj:32c;name:32c", 1, "objinfo");
  table_set_buff(t, 0, 0, "SH510050", 8, 0);
  table_set_buff(t, 0, 1, g_name.data(), static_cast<int>(g_name.size()), 0);
  return t;
}

class ShippedTreeTest : public ConfigTree {
 protected:
  // The copy is made in the constructor, after the base class has set the folder variables and
  // before a test body first touches a singleton.
  ShippedTreeTest() { EXPECT_EQ(Shell(std::string("cp -r '") + QOR_RUNTIME_DIR + "/cfg' ."), 0); }
};

TEST_F(ShippedTreeTest, ConfigurationsOpenAndTheProfileStoreSavesForTheUser) {
  CConfigManager* manager = CConfigManager::GetInstance();
  for (const char* name : {"system\\config", "categoryconfig\\config"}) {
    CCfgHelp help;
    EXPECT_TRUE(manager->GetConfig(name, help)) << name;
  }
  CSimpleConfig* system = CSystemConfig::GetInstance()->GetSystemConfig();
  ASSERT_TRUE(system->IsExist());
  // The default 7 differs from the shipped 0, so a missing entry could not pass for a stored one.
  EXPECT_EQ(system->SGetProfileInt("rbutton", "rbuttonpopmenu", 7), 0);
  EXPECT_EQ(system->SGetProfileInt("infoitem", "vertspacing", 7), 0);
  ASSERT_EQ(system->SWriteProfileInt("rbutton", "rbuttonpopmenu", 1), 1);
  EXPECT_NE(
      Read("cfg/user/system/config.xml").find("<entry name=\"rbuttonpopmenu\" type=\"INT\">1</entry>"),
      std::string::npos);
  // The shipped file must not take the change: the system folder holds the defaults and the user
  // folder the saved copy.
  EXPECT_EQ(Read("cfg/system/system/config.xml").find(">1</entry>"), std::string::npos);
}

TEST_F(ShippedTreeTest, TheSampleRulesPickTheItemConfiguration) {
  CCfgHelp category;
  ASSERT_TRUE(CConfigManager::GetInstance()->GetConfig("categoryconfig\\config", category));
  ASSERT_EQ(qor_base::InitCfgRules(("folder=" + category.GetCurrentPath() + "\\").c_str(), ObjectInfo),
            0);
  const int infoitem = qor_base::CreateCfgCategory("infoitem", nullptr);
  // clang-format off
  struct Case { std::string name; const char* items; } cases[] = {
      {"\xC9\xCF\xD6\xA4" "50ETF",     "fund"},   // 上证50ETF
      {"\xBB\xAA\xCF\xC4\xBB\xF9\xBD\xF0", "fund"},   // 华夏基金
      {"\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", "stock"},  // 浦发银行
  };
  // clang-format on
  for (const Case& c : cases) {
    g_name = c.name;
    // Requests of the previous case are dropped, because the check at the end expects exactly one
    // per lookup.
    g_requests.clear();
    qor_base::Rule rule;
    ASSERT_EQ(qor_base::GetCfgRule(infoitem, "stock", "obj=SH510050", &rule), 0);
    ASSERT_EQ(rule.actions.size(), 1u);
    EXPECT_EQ(rule.actions[0].first, "itemconfig");
    EXPECT_EQ(rule.actions[0].second, c.items);
    EXPECT_EQ(g_requests, std::vector<std::string>{"service=objinfo&type=base&where=obj=SH510050;"});
  }
}

}  // namespace
