// Runs the catalogc program in a scratch tree of its own.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/testing/scratch_folder.h"

namespace catalogc_test {

class Tree : public qor_test::ScratchFolder {
 public:
  Tree() : ScratchFolder("qor_catalogc"), root_(path() + "/") {}

  // The folder with its trailing "/", as catalogc shows it.
  const std::string& root() const { return root_; }

  // Runs catalogc as if it lived in the tree's root, answering its prompts.
  std::string Run(const std::string& input, int* exit_code = nullptr) const {
    Write("stdin.txt", input);
    // The time-out only stops a program that would wait for ever.
    std::string cmd = "QOR_EXE_DIR='" + root_ + "' timeout 600 '" QOR_RUNTIME_DIR "/catalogc' < '" +
                      root_ + "stdin.txt' > '" + root_ + "stdout.txt' 2>&1";
    int rc = system(cmd.c_str());
    if (exit_code) *exit_code = WEXITSTATUS(rc);
    std::string out = Read("stdout.txt");
    unlink((root_ + "stdin.txt").c_str());
    unlink((root_ + "stdout.txt").c_str());
    return out;
  }

 private:
  const std::string root_;
};

}  // namespace catalogc_test
