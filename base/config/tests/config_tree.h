// Each test gets a tree of its own: its scratch folder stands for the folder
// of libqor_base.so (QOR_MODULE_DIR), so "cfg/system/config.xml" and the
// configuration folders lie in it, and for the executable's (QOR_EXE_DIR),
// so the local file store lies in its "QorFile/".
//
// The configuration singletons are made once, for the tree of the first test
// that uses them, and nothing resets them: every case runs in a process of its
// own, under CTest and when a program runs whole (own_process.h).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "base/storage/qor_file.h"
#include "platform/testing/own_process.h"
#include "platform/testing/scratch_test.h"

QOR_OWN_PROCESS("*");

class ConfigTree : public qor_test::ScratchTest {
 protected:
  ConfigTree() : root_(dir_ + "/"), full_(Backslashed(root_)) {
    setenv("QOR_MODULE_DIR", root_.c_str(), 1);
    setenv("QOR_EXE_DIR", root_.c_str(), 1);
  }

  static std::string Backslashed(std::string s) {
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  }

  void WriteConfigXml(const std::string& text) { Write("cfg/system/config.xml", text); }

  // Files of the local file store, by path.
  static void StoreWrite(const std::string& path, const std::string& bytes) {
    qor_base::CQorFile f;
    ASSERT_TRUE(f.Open(path.c_str(), qor_base::CQorFile::modeCreate | qor_base::CQorFile::modeReadWrite));
    f.Write(bytes.data(), bytes.size());
  }
  static std::string StoreRead(const std::string& path) {
    qor_base::CQorFile f;
    if (!f.Open(path.c_str(), qor_base::CQorFile::modeRead)) return "<none>";
    std::string out(f.GetLength(), '\0');
    out.resize(f.Read(&out[0], out.size()));
    return out;
  }
  static bool StoreHas(const std::string& path) {
    CQorFileStatus status;
    return qor_base::CQorFile::GetStatus(path.c_str(), status);
  }

  // The folder as written ("/tmp/qor_X/") and as the configuration paths
  // form full paths ("\tmp\qor_X\").
  const std::string root_;
  const std::string full_;
};
