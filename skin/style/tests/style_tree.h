// Each test gets a runtime tree of its own: its scratch folder stands for the
// module folder (QOR_MODULE_DIR) and the executable's (QOR_EXE_DIR), so
// config.xml, the style list "qor_skin\style" and the style files lie in it.
// Saves of the style's files go to cfg/user/ (modify mode "user").
//
// The configuration singletons are made once per process, for the tree of
// the first test that uses them, and nothing resets them: every case runs in
// a process of its own, under CTest and when a program runs whole
// (own_process.h).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "base/config/config_manager.h"
#include "platform/testing/own_process.h"
#include "platform/testing/scratch_test.h"

QOR_OWN_PROCESS("*");

class StyleTree : public qor_test::ScratchTest {
 protected:
  StyleTree() : root_(dir_ + "/") {
    setenv("QOR_MODULE_DIR", root_.c_str(), 1);
    setenv("QOR_EXE_DIR", root_.c_str(), 1);
    Write("cfg/system/config.xml", R"(<qorconfig default="." filesystem="local">
  <MODULE name="qor_skin">
    <CONFIG name="style" path="qor_skin\style.xml" filetype="xml" modifymode="user"/>
  </MODULE>
</qorconfig>)");
    CConfigManager::GetInstance();  // reads config.xml, as the style manager's first open does
  }

  // A style file under cfg/system/qor_skin/, and its full path as the style
  // list forms it (backslashes).
  std::string WriteStyleFile(const std::string& name, const std::string& text) {
    Write("cfg/system/qor_skin/" + name, text);
    return StylePath(name);
  }
  std::string StylePath(const std::string& name) const {
    return Backslashed(root_ + "cfg/system/qor_skin/" + name);
  }
  std::string UserCopy(const std::string& name) const { return Read("cfg/user/qor_skin/" + name); }

  static std::string Backslashed(std::string s) {
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  }

  const std::string root_;
};
