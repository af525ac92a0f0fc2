// GetSafeConfig from several threads at once: one document for all.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "base/config/config_manager.h"
#include "base/config/tests/config_tree.h"

namespace {

using ConfigThreadsTest = ConfigTree;

TEST_F(ConfigThreadsTest, ConcurrentCallersGetOneDocument) {
  WriteConfigXml(R"(<qor><CONFIG name="shared" path="shared.xml" filetype="xml"/></qor>)");
  Write("cfg/system/shared.xml", "<shared/>");
  CConfigManager* manager = CConfigManager::GetInstance();
  constexpr int kThreads = 8;
  // Sized before any thread starts, so each thread writes its own slot and the vector never
  // reallocates under them.
  std::vector<CConfig*> seen(kThreads, nullptr);
  std::vector<std::unique_ptr<CCfgHelp>> handles;
  for (int i = 0; i < kThreads; ++i) handles.push_back(std::make_unique<CCfgHelp>());
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value because the loop changes i while earlier threads may still be
    // running.
    threads.emplace_back([&, i] {
      if (manager->GetSafeConfig("shared", *handles[i])) seen[i] = handles[i]->GetConfig();
      // The document's own operations are locked.
      if (seen[i]) handles[i]->InsertEndChild(handles[i]->RootNode(), "t");
    });
  }
  // Results are read only after every join.
  for (std::thread& t : threads) t.join();
  EXPECT_NE(seen[0], nullptr);
  // A failed caller would leave a null in the set and make its size 2, so one element, with
  // seen[0] not null, means all eight got the same document.
  EXPECT_EQ(std::set<CConfig*>(seen.begin(), seen.end()).size(), 1u);
  int children = 0;
  for (CCfgNode* n = handles[0]->FirstChild(handles[0]->RootNode(), "t"); n;
       n = handles[0]->NextSiblingNode(n, "t"))
    ++children;
  // One child per thread: a lost insertion would make the count fall short of 8.
  EXPECT_EQ(children, kThreads);
}

}  // namespace
