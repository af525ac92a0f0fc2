// The runtime tree the formula engine reads its indicator stores from: the
// configuration naming the two stores, the shipped system store copied from
// the build's runtime tree, and a user store of the caller's. Shared by the
// engine's tests and the benchmarks, so it holds no test framework.
#pragma once

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/config/config_manager.h"
#include "platform/testing/scratch_folder.h"

namespace qor_engine_test {

inline void WriteFormulaStores(qor_test::ScratchFolder& folder, const std::string& user_store) {
  folder.Write("cfg/system/config.xml", R"(<?xml version="1.0" encoding="GBK"?>
<qorconfig default="." filesystem="local">
  <MODULE name="qor_formula">
    <CONFIG name="systemindi" path="qor_formula\systemindi.xml" filetype="xml" modifymode="system"/>
    <CONFIG name="selfindi" path="qor_formula\selfindi.xml" filetype="xml" modifymode="system"/>
  </MODULE>
</qorconfig>
)");
  std::ifstream shipped(std::string(QOR_RUNTIME_DIR) + "/cfg/system/qor_formula/systemindi.xml",
                        std::ios::binary);
  folder.Write("cfg/system/qor_formula/systemindi.xml",
               std::string(std::istreambuf_iterator<char>(shipped), {}));
  folder.Write("cfg/system/qor_formula/selfindi.xml", user_store);
}

// Makes the folder the process's module and executable folder; the
// configuration singletons read it on first use, which this is.
inline void UseAsRuntimeTree(const qor_test::ScratchFolder& folder) {
  setenv("QOR_MODULE_DIR", (folder.path() + "/").c_str(), 1);
  setenv("QOR_EXE_DIR", (folder.path() + "/").c_str(), 1);
  CConfigManager::GetInstance();
}

}  // namespace qor_engine_test
