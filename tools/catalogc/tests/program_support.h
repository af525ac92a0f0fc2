// Runs the catalogc program in a scratch tree of its own.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

namespace catalogc_test {

class Tree {
 public:
  Tree() {
    char templ[] = "/tmp/qor_catalogc_XXXXXX";
    root_ = mkdtemp(templ);
    root_ += '/';
  }
  ~Tree() { system(("rm -rf '" + root_ + "'").c_str()); }

  const std::string& root() const { return root_; }

  void Write(const std::string& rel, const std::string& bytes) const {
    std::string path = root_ + rel;
    for (size_t i = root_.size(); i < path.size(); ++i)
      if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0700);
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(root_ + rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& rel) const {
    struct stat st;
    return stat((root_ + rel).c_str(), &st) == 0;
  }

  // Runs catalogc as if it lived in the tree's root, answering its prompts.
  std::string Run(const std::string& input, int* exit_code = nullptr) const {
    Write("stdin.txt", input);
    std::string cmd = "QOR_EXE_DIR='" + root_ + "' '" QOR_RUNTIME_DIR "/catalogc' < '" + root_ +
                      "stdin.txt' > '" + root_ + "stdout.txt' 2>&1";
    int rc = system(cmd.c_str());
    if (exit_code) *exit_code = WEXITSTATUS(rc);
    std::string out = Read("stdout.txt");
    unlink((root_ + "stdin.txt").c_str());
    unlink((root_ + "stdout.txt").c_str());
    return out;
  }

 private:
  std::string root_;
};

}  // namespace catalogc_test
