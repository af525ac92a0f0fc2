// The fixture of every test that needs files: each test gets a scratch folder
// of its own, named after its suite, removed with everything in it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/scratch_folder.h"

namespace qor_test {

class ScratchTest : public ::testing::Test, protected ScratchFolder {
 protected:
  ScratchTest() : ScratchFolder(SuiteTag()), dir_(path()) {}

  // The folder, without a trailing "/".
  const std::string dir_;

 private:
  static std::string SuiteTag() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string tag = "qor_";
    for (const char* c = test ? test->test_suite_name() : "test"; *c; ++c)
      tag += (*c == '/' || *c == '.') ? '_' : *c;
    return tag;
  }
};

}  // namespace qor_test
