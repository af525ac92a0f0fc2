// Opening named configurations: private documents, the shared cached one and
// its renewal after a save, refusals that leave the handle as it was, and
// the loaders of configuration tools.
#include "base/config/config_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "base/config/config_operater.h"
#include "base/config/tests/config_tree.h"
#include "platform/file/file_ops.h"

namespace {

const char kConfig[] = R"(<qor>
  <MODULE name="categoryconfig">
    <CONFIG name="config" path="category\config.xml" filetype="XML" modifymode="user"/>
    <CONFIG name="plain" path="category\plain.xml"/>
    <CONFIG name="missing" path="category\missing.xml" filetype="xml"/>
    <CONFIG name="desc" path="a.b\c" filetype="xml"/>
  </MODULE>
</qor>)";

class ConfigManagerTest : public ConfigTree {
 protected:
  ConfigManagerTest() {
    WriteConfigXml(kConfig);
    Write("cfg/system/category/config.xml", "<cfg v=\"system\"><a/></cfg>");
    Write("cfg/system/category/plain.xml", "<cfg/>");
    manager_ = CConfigManager::GetInstance();  // reads config.xml
  }
  CConfigManager* manager_;
};

TEST_F(ConfigManagerTest, GetConfigGivesEveryCallerADocumentOfItsOwn) {
  CCfgHelp first, second;
  ASSERT_TRUE(manager_->GetConfig("categoryconfig\\config", first));  // "XML" is "xml"
  ASSERT_TRUE(manager_->GetConfig("categoryconfig\\config", second));
  EXPECT_TRUE(first.IsExist());
  EXPECT_NE(first.GetConfig(), second.GetConfig());
  first.RootNode()->SetString("v", "changed");
  EXPECT_STREQ(second.RootNode()->GetString("v"), "system");
  EXPECT_EQ(first.GetCurrentPath(), full_ + "cfg\\system\\category");

  // Refusals leave a full handle full.
  CConfig* held = first.GetConfig();
  for (const char* name : {"categoryconfig\\plain", "categoryconfig\\missing", "undeclared", "config"}) {
    EXPECT_FALSE(manager_->GetConfig(name, first)) << name;
    EXPECT_EQ(first.GetConfig(), held) << name;
  }
  EXPECT_FALSE(manager_->GetConfig(nullptr, first));
  EXPECT_FALSE(manager_->GetSafeConfig("categoryconfig\\plain", first));
  EXPECT_FALSE(manager_->GetSafeConfig(nullptr, first));
  EXPECT_EQ(first.GetConfig(), held);

  // A save of a private document writes the modify-mode location.
  ASSERT_TRUE(first.Save());
  EXPECT_EQ(Read("cfg/system/category/config.xml"), "<cfg v=\"system\"><a/></cfg>");
  EXPECT_NE(Read("cfg/user/category/config.xml").find("v=\"changed\""), std::string::npos);
  // And the next one reads the user's copy.
  CCfgHelp third;
  ASSERT_TRUE(manager_->GetConfig("categoryconfig\\config", third));
  EXPECT_STREQ(third.RootNode()->GetString("v"), "changed");
}

TEST_F(ConfigManagerTest, GetSafeConfigSharesOneDocumentUntilItIsSaved) {
  CCfgHelp a, b;
  ASSERT_TRUE(manager_->GetSafeConfig("categoryconfig\\config", a));
  ASSERT_TRUE(manager_->GetSafeConfig("categoryconfig\\config", b));
  EXPECT_EQ(a.GetConfig(), b.GetConfig());
  // Names are found without regard to letter case: both spellings open one document.
  CCfgHelp spelled;
  ASSERT_TRUE(manager_->GetSafeConfig("CategoryConfig\\CONFIG", spelled));
  EXPECT_EQ(spelled.GetConfig(), a.GetConfig());
  auto element = CConfigOperater::GetInstance()->FindElementInfo("categoryconfig\\config");
  EXPECT_EQ(element->GetCache().get(), a.GetConfig());

  a.RootNode()->SetString("v", "saved");
  ASSERT_TRUE(b.Save());
  EXPECT_EQ(element->GetCache(), nullptr);
  CCfgHelp c;
  ASSERT_TRUE(manager_->GetSafeConfig("categoryconfig\\config", c));
  EXPECT_NE(c.GetConfig(), a.GetConfig());
  EXPECT_STREQ(c.RootNode()->GetString("v"), "saved");
  EXPECT_EQ(a.GetConfig(), b.GetConfig());  // the old handles keep theirs
}

TEST_F(ConfigManagerTest, TheInstanceLivesOnAndToolLoadersReadTheirFiles) {
  CConfigManager::ReleaseConfigManager();
  EXPECT_EQ(CConfigManager::GetInstance(), manager_);

  CCfgToolManager tools;  // reads config.xml again
  std::shared_ptr<CConfig> system = tools.GetSysConfig();
  ASSERT_NE(system, nullptr);
  EXPECT_NE(system->NodeFromPath("qor\\MODULE"), nullptr);

  // The description of "a.b\c" is "a.desc", relative to the current folder.
  Write("work/a.desc", "<desc/>");
  ASSERT_TRUE(win::SetCurrentDirectory(dir_ + "/work"));
  std::shared_ptr<CConfig> desc = tools.GetConfigDesc("categoryconfig\\desc");
  ASSERT_NE(desc, nullptr);
  EXPECT_STREQ(desc->RootNode()->GetNodeName(), "desc");
  EXPECT_EQ(tools.GetConfigDesc("categoryconfig\\plain"), nullptr);  // not XML
  EXPECT_EQ(tools.GetConfigDesc("categoryconfig\\missing"), nullptr);

  std::string path;
  ASSERT_TRUE(manager_->GetConfigPath("categoryconfig\\config", path));
  EXPECT_EQ(path, full_ + "cfg\\system\\category\\config.xml");
}

}  // namespace
