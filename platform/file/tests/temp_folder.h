// A fresh folder under /tmp for one test, removed with everything in it.
#pragma once

#include <stdlib.h>

#include <string>

class TempFolder {
 public:
  TempFolder() {
    char templ[] = "/tmp/qor_file_XXXXXX";
    const char* d = mkdtemp(templ);
    path_ = d ? d : "";
  }
  ~TempFolder() {
    if (!path_.empty()) system(("chmod -R u+w " + path_ + "; rm -rf " + path_).c_str());
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
