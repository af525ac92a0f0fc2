// A fresh folder under /tmp for each test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/tests/scratch_folder.h"

class TempFolder : public ::testing::Test, protected qor_test::ScratchFolder {
 protected:
  TempFolder() : ScratchFolder("qor_fs"), dir_(path()) {}

  const std::string dir_;
};
