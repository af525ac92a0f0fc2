// A fresh folder under /tmp for each test, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/tests/scratch_folder.h"

class StorageFolder : public ::testing::Test, protected qor_test::ScratchFolder {
 protected:
  StorageFolder() : ScratchFolder("qor_storage"), dir_(path()) {}

  // Runs a shell command in the folder; its exit status.
  int Run(const std::string& command) const {
    return std::system(("cd '" + dir_ + "' && (" + command + ") >/dev/null 2>&1").c_str());
  }

  const std::string dir_;
};
