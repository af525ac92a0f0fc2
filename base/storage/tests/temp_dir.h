// A fresh folder under /tmp for each test, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

class StorageFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/qor_storage_XXXXXX";
    dir_ = mkdtemp(templ);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Runs a shell command in the folder; its exit status.
  int Run(const std::string& command) const {
    return std::system(("cd '" + dir_ + "' && (" + command + ") >/dev/null 2>&1").c_str());
  }

  std::string dir_;
};
