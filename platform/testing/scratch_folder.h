// A fresh folder under /tmp for one test, removed with everything in it, so
// that tests running in parallel never share files.
#pragma once

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace qor_test {

class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view tag = "qor") {
    std::string templ = "/tmp/" + std::string(tag) + "_XXXXXX";
    if (mkdtemp(templ.data())) path_ = templ;
  }
  ~ScratchFolder() { Remove(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder, without a trailing "/".
  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  std::string operator/(const std::string& name) const { return Path(name); }

  // Writes a file below the folder, making the folders on its way.
  void Write(const std::string& name, std::string_view bytes) const {
    std::string full = Path(name);
    for (size_t i = path_.size() + 1; i < full.size(); ++i)
      if (full[i] == '/') mkdir(full.substr(0, i).c_str(), 0700);
    std::ofstream(full, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const {
    struct stat st;
    return lstat(Path(name).c_str(), &st) == 0;
  }
  // Runs a shell command in the folder with its output discarded; its exit
  // status (for tests that check our files with the system's own tools).
  int Shell(const std::string& command) const {
    return std::system(("cd '" + path_ + "' && (" + command + ") >/dev/null 2>&1").c_str());
  }

  // Removes a tree, folders made read-only by a test included.
  static void Remove(const std::string& path) {
    if (path.empty()) return;
    nftw(
        path.c_str(),
        [](const char* p, const struct stat* st, int type, FTW*) {
          if (type == FTW_D) chmod(p, st->st_mode | S_IRWXU);
          return 0;
        },
        16, FTW_PHYS);
    nftw(
        path.c_str(),
        [](const char* p, const struct stat*, int type, FTW*) {
          return (type == FTW_DP ? rmdir(p) : unlink(p)), 0;
        },
        16, FTW_PHYS | FTW_DEPTH);
  }

 private:
  std::string path_;
};

}  // namespace qor_test
