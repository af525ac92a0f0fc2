// Configuration files at their candidate locations: reading the user's copy
// before the shipped one, saves through a ".tmp" and a backup, a final move
// that fails, a save killed at each of its steps, a ".tmp" that cannot be
// flushed or written, a negative modify mode, and the same in the local file
// store.
#include "base/config/cfg_path.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/config/config_manager.h"
#include "base/config/config_operater.h"
#include "base/config/path_manager.h"
#include "base/config/tests/config_tree.h"
#include "base/xml/class_factories.h"
#include "base/xml/qor_xml_hlp.h"
#include "platform/file/file.h"
#include "platform/file/safe_replace.h"

namespace {

const char kConfig[] = R"(<qor filesystem="%s">
  <MODULE name="skin">
    <CONFIG name="colors" path="skin\colors.xml" filetype="xml" modifymode="user"/>
    <CONFIG name="fonts" path="skin\fonts.xml" filetype="xml" modifymode="system"/>
  </MODULE>
</qor>)";

class CfgPathTest : public ConfigTree {
 protected:
  void Declare(const char* filesystem) {
    char text[1024];
    snprintf(text, sizeof text, kConfig, filesystem);
    WriteConfigXml(text);
    CConfigManager::GetInstance();  // loads config.xml
  }

  static std::string Value(TiXmlDocument& doc) {
    TiXmlElement* root = doc.RootElement();
    const char* v = root ? root->Attribute("v") : nullptr;
    return v ? v : "<none>";
  }
};

TEST_F(CfgPathTest, TheUserCopyIsReadFirstAndSavesGoThere) {
  Declare("local");
  Write("cfg/system/skin/colors.xml", "<colors v=\"system\"/>");
  CCfgPath path("skin\\colors");
  EXPECT_EQ(path.ModifyMode(), kPathUser);
  EXPECT_EQ(path.Node().category, kPathUser);
  EXPECT_EQ(path.StoreKind(), 0);
  std::string location;
  ASSERT_TRUE(path.GetPath(location));
  EXPECT_EQ(location, full_ + "cfg\\user\\skin\\colors.xml");
  ASSERT_TRUE(path.GetExistConfigPath(location));
  EXPECT_EQ(location, full_ + "cfg\\system\\skin\\colors.xml");

  TiXmlDocument doc;
  ASSERT_TRUE(path.OpenTinyXML(doc, TIXML_DEFAULT_ENCODING));
  EXPECT_EQ(Value(doc), "system");
  doc.RootElement()->SetAttribute("v", "user");
  ASSERT_TRUE(path.SaveTinyXML(doc));  // the first save: nothing to back up
  EXPECT_EQ(Read("cfg/system/skin/colors.xml"), "<colors v=\"system\"/>");
  EXPECT_EQ(Read("cfg/user/skin/colors.xml"), "<colors v=\"user\" />\n");
  EXPECT_FALSE(Exists("cfg/user/skin/colors.xml.tmp"));
  EXPECT_FALSE(Exists("cfg/user/skin/colors.xml.qorrnbak"));

  TiXmlDocument again;
  ASSERT_TRUE(path.OpenTinyXML(again, TIXML_DEFAULT_ENCODING));
  EXPECT_EQ(Value(again), "user");
  again.RootElement()->SetAttribute("v", "second");
  ASSERT_TRUE(path.SaveTinyXML(again));  // over an existing file
  EXPECT_EQ(Read("cfg/user/skin/colors.xml"), "<colors v=\"second\" />\n");
  EXPECT_FALSE(Exists("cfg/user/skin/colors.xml.qorrnbak"));

  // The configuration document saves itself the same way.
  CXmlConfig config;
  ASSERT_TRUE(path.OpenXMLConfig(config));
  EXPECT_EQ(config.GetFilePath(), full_ + "cfg\\user\\skin\\colors.xml");
  config.RootNode()->SetString("v", "config");
  ASSERT_TRUE(path.SaveXMLConfig(config));
  EXPECT_EQ(Read("cfg/user/skin/colors.xml"), "<colors v=\"config\" />\n");
  EXPECT_EQ(Read("cfg/system/skin/colors.xml"), "<colors v=\"system\"/>");

  // And the DOM document, through its own load and save.
  qor_base::CXMLDOMDocument2 dom = qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, 23);
  CCfgPath fonts("skin\\fonts");  // read and written in the system folder
  EXPECT_FALSE(fonts.OpenSSXML(dom));
  ASSERT_TRUE(path.OpenSSXML(dom));
  EXPECT_EQ(dom.GetXml().str(), "<colors v=\"config\"/>\r\n");
  dom.LoadXML("<colors v=\"dom\"/>");
  ASSERT_TRUE(path.SaveSSXML(dom));
  EXPECT_NE(Read("cfg/user/skin/colors.xml").find("<colors v=\"dom\"/>"), std::string::npos);
  EXPECT_FALSE(Exists("cfg/user/skin/colors.xml.tmp"));
  EXPECT_FALSE(Exists("cfg/user/skin/colors.xml.qorrnbak"));
  qor_base::CXMLDOMDocument2 empty;  // its save raises nothing that leaves the call
  EXPECT_FALSE(path.SaveSSXML(empty));
}

TEST_F(CfgPathTest, AFailedFinalMoveLeavesThePreviousContent) {
  Declare("local");
  CCfgPath path("skin\\colors");
  TiXmlDocument doc;
  doc.Parse("<colors v=\"new\"/>");

  // The ".tmp" is written but held where it lies: it cannot be moved into
  // place, so the previous file comes back from its backup.
  Write("cfg/user/skin/colors.xml", "previous");
  Write("cfg/user/skin/colors.xml.tmp", "");
  {
    win::File holder;
    ASSERT_TRUE(holder.Open(Path("cfg/user/skin/colors.xml.tmp"), win::GENERIC_READ,
                            win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, win::OPEN_EXISTING));
    EXPECT_FALSE(path.SaveTinyXML(doc));
  }
  EXPECT_EQ(Read("cfg/user/skin/colors.xml"), "previous");
  EXPECT_FALSE(Exists("cfg/user/skin/colors.xml.qorrnbak"));

  // A folder in the way of both moves: nothing is replaced, the ".tmp" goes.
  Write("cfg/user/skin/fonts.xml/inside", "kept");
  Write("cfg/user/skin/fonts.xml.qorrnbak", "stale");
  CCfgPath fonts(sPathNode("skin\\fonts.xml", kPathUser), kPathUser);
  EXPECT_FALSE(fonts.SaveTinyXML(doc));
  EXPECT_EQ(Read("cfg/user/skin/fonts.xml/inside"), "kept");
  EXPECT_EQ(Read("cfg/user/skin/fonts.xml.qorrnbak"), "stale");
  EXPECT_FALSE(Exists("cfg/user/skin/fonts.xml.tmp"));
  EXPECT_FALSE(Exists("cfg/system/skin/fonts.xml"));  // no further candidate after a move
}

qor_platform::ReplaceStep g_stop_at;
bool KillAt(qor_platform::ReplaceStep step) {
  if (step == g_stop_at) raise(SIGKILL);
  return true;
}
bool FailAt(qor_platform::ReplaceStep step) { return step != g_stop_at; }

TEST_F(CfgPathTest, ASaveKilledAtAnyStepLeavesTheUserCopyToRead) {
  Declare("local");
  Write("cfg/system/skin/colors.xml", "<colors v=\"system\"/>");
  Write("cfg/user/skin/colors.xml", "<colors v=\"user\"/>");
  CCfgPath path("skin\\colors");
  TiXmlDocument doc;
  doc.Parse("<colors v=\"new\"/>");
  using Step = qor_platform::ReplaceStep;
  for (Step step : {Step::kFlush, Step::kBackup, Step::kRename, Step::kFlushFolder}) {
    SCOPED_TRACE(static_cast<int>(step));
    g_stop_at = step;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      qor_platform::SetReplaceStepHook(KillAt);
      path.SaveTinyXML(doc);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save stopped at its step";
    // Never the shipped copy: the user's file is there at every step.
    TiXmlDocument read;
    ASSERT_TRUE(path.OpenTinyXML(read, TIXML_DEFAULT_ENCODING));
    EXPECT_EQ(Value(read), step == Step::kFlushFolder ? "new" : "user");
    // What the killed save left is overwritten by the next.
    TiXmlDocument user;
    user.Parse("<colors v=\"user\"/>");
    ASSERT_TRUE(path.SaveTinyXML(user));
    EXPECT_EQ(Read("cfg/user/skin/colors.xml"), "<colors v=\"user\" />\n");
    EXPECT_FALSE(Exists("cfg/user/skin/colors.xml.tmp"));
    EXPECT_FALSE(Exists("cfg/user/skin/colors.xml.qorrnbak"));
  }
}

TEST_F(CfgPathTest, ASaveWhoseCopyCannotBeFlushedIsAFailure) {
  Declare("local");
  Write("cfg/user/skin/colors.xml", "<colors v=\"user\"/>");
  CCfgPath path("skin\\colors");
  TiXmlDocument doc;
  doc.Parse("<colors v=\"new\"/>");
  g_stop_at = qor_platform::ReplaceStep::kFlush;
  qor_platform::SetReplaceStepHook(FailAt);
  const bool saved = path.SaveTinyXML(doc);
  qor_platform::SetReplaceStepHook(nullptr);
  EXPECT_FALSE(saved);
  EXPECT_EQ(Read("cfg/user/skin/colors.xml"), "<colors v=\"user\"/>");
  EXPECT_FALSE(Exists("cfg/user/skin/colors.xml.tmp"));
  EXPECT_FALSE(Exists("cfg/user/skin/colors.xml.qorrnbak"));
  EXPECT_FALSE(Exists("cfg/system/skin/colors.xml")) << "no further candidate once the .tmp was written";
}

TEST_F(CfgPathTest, ATmpThatCannotBeWrittenSendsTheSaveToTheSystemFolder) {
  Declare("local");
  Write("cfg/system/skin/colors.xml", "<colors v=\"system\"/>");
  Write("cfg/user/skin/colors.xml.tmp/blocked", "");  // a folder where the ".tmp" would go
  CCfgPath path("skin\\colors");
  TiXmlDocument doc;
  doc.Parse("<colors v=\"fallback\"/>");
  ASSERT_TRUE(path.SaveTinyXML(doc));
  EXPECT_EQ(Read("cfg/system/skin/colors.xml"), "<colors v=\"fallback\" />\n");
  EXPECT_FALSE(Exists("cfg/user/skin/colors.xml"));
}

TEST_F(CfgPathTest, ANegativeModifyModeTouchesNothing) {
  Declare("local");
  Write("cfg/system/skin/colors.xml", "<colors v=\"system\"/>");
  CCfgPath path(sPathNode("skin\\colors.xml", kPathSystem), static_cast<ePathCat>(-1));
  TiXmlDocument doc;
  CXmlConfig config;
  qor_base::CXMLDOMDocument2 dom;
  EXPECT_FALSE(path.OpenTinyXML(doc, TIXML_DEFAULT_ENCODING));
  EXPECT_FALSE(path.OpenXMLConfig(config));
  EXPECT_FALSE(path.OpenSSXML(dom));
  doc.Parse("<x/>");
  EXPECT_FALSE(path.SaveTinyXML(doc));
  EXPECT_FALSE(path.SaveXMLConfig(config));
  EXPECT_FALSE(path.SaveSSXML(dom));
  EXPECT_EQ(Read("cfg/system/skin/colors.xml"), "<colors v=\"system\"/>");
  EXPECT_EQ(Shell("test $(find . -type f | wc -l) -eq 2"), 0);  // config.xml and colors.xml
}

TEST_F(CfgPathTest, CopyAndTargetFolder) {
  Declare("local");
  Write("cfg/system/skin/colors.xml", "<colors/>");
  CCfgPath from_system((full_ + "cfg\\system\\skin\\colors.xml").c_str(), kPathUser);
  EXPECT_EQ(from_system.Node().category, kPathSystem);
  ASSERT_TRUE(from_system.CopyFileA());
  EXPECT_EQ(Read("cfg/user/skin/colors.xml"), "<colors/>");
  CCfgPath same("skin\\fonts");
  EXPECT_FALSE(same.CopyFileA());  // one category
  CCfgPath folder(sPathNode("new\\a.xml", kPathUser), kPathUser);
  ASSERT_TRUE(folder.MakeTargetFolder());
  EXPECT_TRUE(Exists("cfg/user/new"));
  EXPECT_FALSE(Exists("cfg/user/new/a.xml"));
  // A bare file name lies in no folder: no location at all.
  CCfgPath bare("a.xml", kPathUser);
  EXPECT_EQ(bare.Node().category, -1);
  std::string out;
  EXPECT_FALSE(bare.GetPath(out));
}

TEST_F(CfgPathTest, InTheStoreFilesAreReadAndSavedThere) {
  Declare("leveldb");
  StoreWrite(full_ + "cfg\\system\\skin\\colors.xml", "<colors v=\"system\"/>");
  CCfgPath path("skin\\colors");
  EXPECT_EQ(path.StoreKind(), 1);
  std::string location;
  ASSERT_TRUE(path.GetExistConfigPath(location));
  EXPECT_EQ(location, full_ + "cfg\\system\\skin\\colors.xml");

  TiXmlDocument doc;
  ASSERT_TRUE(path.OpenTinyXML(doc, TIXML_DEFAULT_ENCODING));
  EXPECT_EQ(Value(doc), "system");
  doc.RootElement()->SetAttribute("v", "user");
  ASSERT_TRUE(path.SaveTinyXML(doc));
  EXPECT_EQ(StoreRead(full_ + "cfg\\user\\skin\\colors.xml"), "<colors v=\"user\" />\n");
  EXPECT_EQ(StoreRead(full_ + "cfg\\system\\skin\\colors.xml"), "<colors v=\"system\"/>");
  EXPECT_FALSE(StoreHas(full_ + "cfg\\user\\skin\\colors.xml.tmp"));
  EXPECT_FALSE(Exists("cfg/user"));  // nothing on the disk but config.xml
  EXPECT_FALSE(Exists("cfg/system/skin"));
  EXPECT_TRUE(Exists("QorFile"));

  CXmlConfig config;
  ASSERT_TRUE(path.OpenXMLConfig(config));
  EXPECT_EQ(config.GetFilePath(), full_ + "cfg\\user\\skin\\colors.xml");
  config.RootNode()->SetString("v", "config");
  ASSERT_TRUE(path.SaveXMLConfig(config));
  EXPECT_EQ(StoreRead(full_ + "cfg\\user\\skin\\colors.xml"), "<colors v=\"config\" />\n");

  qor_base::CXMLDOMDocument2 dom = qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, 23);
  ASSERT_TRUE(path.OpenSSXML(dom));
  EXPECT_EQ(dom.GetXml().str(), "<colors v=\"config\"/>\r\n");
  ASSERT_TRUE(path.SaveSSXML(dom));
  EXPECT_NE(StoreRead(full_ + "cfg\\user\\skin\\colors.xml").find("v=\"config\""), std::string::npos);

  // A document of a configuration reloads from the store with its content once.
  auto element = std::make_shared<tagElementInfo>();
  element->Set("path", "skin\\colors.xml");
  element->Set("modifymode", "user");
  CXmlConfig reloaded;
  reloaded.SetElementInfo(element);
  ASSERT_TRUE(CCfgPath(element).OpenXMLConfig(reloaded));
  reloaded.Reload();
  std::string text;
  ASSERT_TRUE(reloaded.GetStrXML(text));
  EXPECT_EQ(text, "<colors v=\"config\" />\n");

  // A mode's file is found in the store too.
  StoreWrite(full_ + "cfg\\system\\night\\skin\\colors.xml", "<colors/>");
  EXPECT_TRUE(path.IsConfigExitByMode("night"));
  EXPECT_FALSE(path.IsConfigExitByMode("day"));
}

}  // namespace
