// A runtime tree for a whole chart test program, made once by a global test
// environment (the configuration manager and the style manager are process
// singletons, so every case of the program shares it, run whole, shuffled
// or one per process): config.xml declaring the six catalogue documents of
// "qor_indicenew" and the style list; one style whose "STD" font is the
// fixed-metrics test face "Qor Test" at 12 pixels (6 x 12 boxes) and whose
// colours COLINDICATE0 to COLINDICATE16 are 0x000100 + k, with the default
// colour 0x00ABCDEF. The catalogue documents start empty (a root only);
// a case writes the ones it reads with WriteCatalogue, and ChartTreeTest
// empties them again before every case.
//
// Use: one source of the program registers the environment once
// (chart_tree_environment.cpp does), and fixtures derive from
// chart_test::ChartTreeTest.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/config/config_manager.h"
#include "platform/testing/scratch_folder.h"
#include "skin/style/qor_style_mgr.h"

namespace chart_test {

// The names of the six documents under "qor_indicenew\".
inline const char* const kCatalogueNames[] = {"newindice",      "indice",   "Indiceoutput",
                                              "UserNameOutput", "FreqIndi", "templatecfg"};

class ChartTree : public ::testing::Environment {
 public:
  // Once: later repetitions keep the tree the configuration manager read.
  void SetUp() override {
    if (folder_) return;
    folder_ = std::make_unique<qor_test::ScratchFolder>("qor_chart_tree");
    root_ = folder_->path() + "/";
    setenv("QOR_MODULE_DIR", root_.c_str(), 1);
    setenv("QOR_EXE_DIR", root_.c_str(), 1);
    std::string config = R"(<qorconfig default="." filesystem="local">
  <MODULE name="qor_skin">
    <CONFIG name="style" path="qor_skin\style.xml" filetype="xml" modifymode="user"/>
  </MODULE>
  <MODULE name="qor_indicenew">
)";
    for (const char* name : kCatalogueNames)
      config += std::string("    <CONFIG name=\"") + name + "\" path=\"qor_indicenew\\" + name +
                ".xml\" filetype=\"xml\" modifymode=\"system\"/>\n";
    config += "  </MODULE>\n</qorconfig>\n";
    folder_->Write("cfg/system/config.xml", config);
    folder_->Write("cfg/system/qor_skin/style.xml", R"(<styles>
  <style name="TEST" default="1"><colorfont file="test.xml"/><img file="images.xml"/></style>
</styles>)");
    std::string colors = "<globals><colors>\n  <color name=\"DEFCOLOR\" value=\"0x00ABCDEF\"/>\n";
    for (int k = 0; k <= 16; ++k) {
      char color[80];
      std::snprintf(color, sizeof color, "  <color name=\"COLINDICATE%d\" value=\"0x%08X\"/>\n", k,
                    0x100 + k);
      colors += color;
    }
    colors += R"(</colors><fonts>
  <font qorfontname="STD" facename="Qor Test" height="-12"/>
  <font qorfontname="DEFAULT" facename="Qor Test" height="-12"/>
</fonts></globals>)";
    folder_->Write("cfg/system/qor_skin/test.xml", colors);
    folder_->Write("cfg/system/qor_skin/images.xml", "<images/>");
    EmptyCatalogue();
    CConfigManager::GetInstance();  // reads config.xml of this tree
    ASSERT_EQ(qor_skin::QorStyleMgr::GetInstance()->InitStyleMgr(), 1);
  }
  static std::string Root() { return root_; }
  // Writes "qor_indicenew\<name>" (UTF-8 text, as the shipped documents).
  static void WriteCatalogue(const std::string& name, const std::string& xml) {
    folder_->Write("cfg/system/qor_indicenew/" + name + ".xml", xml);
  }
  static void EmptyCatalogue() {
    for (const char* name : kCatalogueNames) WriteCatalogue(name, "<root/>");
  }
  // Writes any file of the tree, making its folders.
  static void WriteFile(const std::string& path, const std::string& bytes) {
    folder_->Write(path, bytes);
  }
  // Removes a folder of the tree with everything in it.
  static void RemoveFolder(const std::string& path) { qor_test::ScratchFolder::Remove(root_ + path); }

 private:
  static inline std::unique_ptr<qor_test::ScratchFolder> folder_;  // removed at exit
  static inline std::string root_;
};

class ChartTreeTest : public ::testing::Test {
 protected:
  ChartTreeTest() { ChartTree::EmptyCatalogue(); }
};

}  // namespace chart_test
