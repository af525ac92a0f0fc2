// Test support of the importer's tests: a scratch folder holding the
// configuration ("imptstk.xml" and the drive table "imptstk.ini", whose
// drives C:, D: and E: are the folders c/, d/ and e/ beside them), trees
// of watch-list files built by hand, and the temporary folder of the merge
// file pointed into it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/testing/scratch_folder.h"

namespace watchlistport_test {

class ImporterTree {
 public:
  ImporterTree() {
    const char* old = getenv("TMPDIR");
    had_tmp_ = old != nullptr;
    if (had_tmp_) old_tmp_ = old;
    setenv("TMPDIR", dir.path().c_str(), 1);
    dir.Write("imptstk.ini", "[drives]\r\nC:=c\r\nD:=d\r\nE:=e\r\n");
    dir.Write("c/.keep", "");
    dir.Write("d/.keep", "");
    dir.Write("e/.keep", "");
  }
  ~ImporterTree() {
    if (had_tmp_)
      setenv("TMPDIR", old_tmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  // "imptstk.xml" with these source elements (GBK text) under one root.
  void Sources(const std::string& elements) const {
    dir.Write("imptstk.xml",
              "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<sources>" + elements + "</sources>\n");
  }
  // A folder (made with the folders on its way) or a link.
  void Folder(const std::string& name) const { dir.Write(name + "/.keep", ""); }
  void Link(const std::string& name, const std::string& target) const {
    symlink(target.c_str(), dir.Path(name).c_str());
  }

  qor_test::ScratchFolder dir{"qor_import"};

 private:
  bool had_tmp_ = false;
  std::string old_tmp_;
};

}  // namespace watchlistport_test
