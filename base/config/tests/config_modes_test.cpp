// config.xml: the names of configurations, the walk's stops, the first of
// equal names, modes and their files, the store kind, and writing the default.
#include "base/config/config_operater.h"

#include <gtest/gtest.h>

#include <string>

#include "base/config/config_manager.h"
#include "base/config/tests/config_tree.h"

namespace {

const char kDeclarations[] = R"(<?xml version="1.0"?>
<qor default="night" filesystem="local">
  <MODE dir="night"/>
  <MODE dir="day"/>
  <MODULE name="categoryconfig">
    <CONFIG name="config" path="category\config.xml" filetype="xml" Extra="e"/>
  </MODULE>
  <MODULE name="skin">
    <CONFIG name="colors" path="skin\colors.xml" filetype="xml" modifymode="user"/>
    <CONFIG name="fonts" path="skin\fonts.xml" filetype="xml"/>
    <CONFIG path="skin\noname.xml"/>
    <CONFIG name="after" path="skin\after.xml"/>
  </MODULE>
  <CONFIG name="dup" path="first.xml" filetype="xml"/>
  <CONFIG name="dup" path="second.xml" filetype="text"/>
  <config name="lower" path="lower.xml" FileType="a" filetype="b"/>
  <module name="m"><Module name="n"><CONFIG name="deep" path="deep.xml"/></Module></module>
  <other><CONFIG name="hidden" path="hidden.xml"/></other>
  <CONFIG name="end" path="end.xml"/>
</qor>
)";

using ConfigModesTest = ConfigTree;

TEST_F(ConfigModesTest, DeclarationsNameConfigurationsAndTheWalkStopsWhereTheRulesSay) {
  WriteConfigXml(kDeclarations);
  CConfigOperater* modes = CConfigOperater::GetInstance();
  ASSERT_EQ(modes->Load(), 1);

  auto config = modes->FindElementInfo("categoryconfig\\config");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->Get("path"), "category\\config.xml");
  EXPECT_EQ(config->Get("FILETYPE"), "xml");  // names without regard to case
  EXPECT_EQ(config->Get("extra"), "e");
  EXPECT_EQ(config->Get("missing"), "");
  EXPECT_EQ(config->GetCache(), nullptr);

  // clang-format off
  struct Case { const char* name; const char* path; } cases[] = {
      {"skin\\fonts",  "skin\\fonts.xml"},
      {"skin\\after",  nullptr},      // after a CONFIG without a name
      {"dup",          "first.xml"},  // the first of two equal names
      {"lower",        "lower.xml"},  // element names without regard to case
      {"m\\n\\deep",   "deep.xml"},
      {"hidden",       "hidden.xml"}, // an element of another name at the top is walked as the root ...
      {"end",          nullptr},      // ... and the elements after it are not
      {"config",       nullptr},
      {"categoryconfig/config", nullptr},  // names keep "\"
  };
  // clang-format on
  for (const Case& c : cases) {
    auto info = modes->FindElementInfo(c.name);
    if (!c.path) {
      EXPECT_EQ(info, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(info, nullptr) << c.name;
    EXPECT_EQ(info->Get("path"), c.path) << c.name;
  }
  // A later attribute whose name differs only in case overwrote the earlier.
  EXPECT_EQ(modes->FindElementInfo("lower")->Get("filetype"), "b");
  EXPECT_EQ(modes->GetCfgSysPath(), root_ + "cfg\\system\\config.xml");
}

TEST_F(ConfigModesTest, TheDefaultModeResolvesToItsOwnFiles) {
  WriteConfigXml(kDeclarations);
  Write("cfg/system/night/skin/colors.xml", "<colors/>");
  Write("cfg/user/day/skin/fonts.xml", "<fonts/>");
  CConfigOperater* modes = CConfigOperater::GetInstance();
  ASSERT_EQ(modes->Load(), 1);
  EXPECT_EQ(modes->GetCurrentMode(), "night");

  EXPECT_EQ(modes->FindElementInfo("skin\\colors")->Get("path"), "night\\skin\\colors.xml");
  EXPECT_EQ(modes->FindElementInfo("skin\\colors")->Get("modifymode"), "user");  // a copy of the entry
  EXPECT_EQ(modes->FindElementInfo("skin\\fonts")->Get("path"), "skin\\fonts.xml");
  std::string path;
  ASSERT_TRUE(modes->GetConfigPath("skin\\colors", path));
  EXPECT_EQ(path, full_ + "cfg\\system\\night\\skin\\colors.xml");
  EXPECT_FALSE(modes->GetConfigPath("skin\\fonts", path));  // no file anywhere

  // Refusals change nothing.
  EXPECT_FALSE(modes->SwitchConfig("night"));
  EXPECT_FALSE(modes->SwitchConfig("evening"));
  EXPECT_EQ(modes->GetCurrentMode(), "night");

  // "day" is searched in the candidate folders of each configuration: the
  // system folder only for fonts, whose modify mode is 0.
  ASSERT_TRUE(modes->SwitchConfig("day"));
  EXPECT_EQ(modes->FindElementInfo("skin\\fonts")->Get("path"), "skin\\fonts.xml");
  ASSERT_TRUE(CConfigManager::GetInstance()->SwitchConfig("."));
  EXPECT_EQ(modes->FindElementInfo("skin\\colors")->Get("path"), "skin\\colors.xml");
  // A mode is filled once: a file added later is not seen.
  Write("cfg/system/night/skin/fonts.xml", "<fonts/>");
  ASSERT_TRUE(modes->SwitchConfig("night"));
  EXPECT_EQ(modes->FindElementInfo("skin\\fonts")->Get("path"), "skin\\fonts.xml");
  // Until the mode is declared again.
  ASSERT_TRUE(modes->SwitchConfig("."));
  ASSERT_EQ(modes->Load(), 1);
  EXPECT_EQ(modes->FindElementInfo("skin\\fonts")->Get("path"), "night\\skin\\fonts.xml");
}

TEST_F(ConfigModesTest, FileSystemTypeIsReadFromTheRoot) {
  CConfigOperater* modes = CConfigOperater::GetInstance();
  EXPECT_EQ(modes->Load(), 0);  // no config.xml
  EXPECT_EQ(modes->FindElementInfo("anything"), nullptr);
  EXPECT_EQ(modes->GetFileSystemType(), 0);
  // clang-format off
  struct Case { const char* attribute; int type; } cases[] = {
      {" filesystem=\"LevelDB\"", 1},
      {" filesystem=\"Local\"",   0},
      {" filesystem=\"sqlite\"",  -1},
      {" filesystem=\"\"",        0},
      {"",                        0},
  };
  // clang-format on
  for (const Case& c : cases) {
    WriteConfigXml(std::string("<qor") + c.attribute + "/>");
    ASSERT_EQ(modes->Load(), 1);
    EXPECT_EQ(modes->GetFileSystemType(), c.type) << c.attribute;
  }
}

TEST_F(ConfigModesTest, SetDefaultConfigWritesConfigXml) {
  WriteConfigXml(kDeclarations);
  CConfigManager* manager = CConfigManager::GetInstance();  // loads config.xml
  EXPECT_EQ(CConfigOperater::GetInstance()->GetCurrentMode(), "night");
  EXPECT_FALSE(manager->SetDefaultConfig("evening"));
  ASSERT_TRUE(manager->SwitchConfig("day"));
  ASSERT_TRUE(manager->SetDefaultConfig(""));
  const std::string saved = Read("cfg/system/config.xml");
  EXPECT_NE(saved.find("<qor default=\"day\" filesystem=\"local\">"), std::string::npos) << saved;
  EXPECT_EQ(CConfigOperater::GetInstance()->GetDefaultMode(), "night");  // the member stays
  ASSERT_TRUE(manager->SetDefaultConfig("."));
  EXPECT_NE(Read("cfg/system/config.xml").find("default=\".\""), std::string::npos);
  // Saved elsewhere with a path.
  EXPECT_EQ(CConfigOperater::GetInstance()->Save((dir_ + "/copy/config.xml").c_str()), 1);
  EXPECT_EQ(Read("copy/config.xml"), Read("cfg/system/config.xml"));
}

}  // namespace
