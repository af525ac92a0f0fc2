// The at-exit manager: newest callbacks first, only while a manager is current.
#include <gtest/gtest.h>

#include <string>

#include "base/runtime/at_exit.h"
#include "base/runtime/module.h"

namespace {

using qor_base::AtExitManager;

// Set only between SetUp and TearDown, so a callback that runs outside a test body would write
// through null.
std::string* g_log = nullptr;

void Note(void* p) { *g_log += static_cast<const char*>(p); }

// Registers from inside a running callback, so the pending list changes while it is being worked
// through.
void NoteAndRegister(void* p) {
  Note(p);
  AtExitManager::RegisterCallback(Note, const_cast<char*>("!"));
}

class AtExit : public ::testing::Test {
 protected:
  void SetUp() override { g_log = &log_; }
  void TearDown() override { g_log = nullptr; }
  std::string log_;
};

TEST_F(AtExit, WithoutManagerRegistrationIsLost) {
  AtExitManager::RegisterCallback(Note, const_cast<char*>("lost"));
  AtExitManager::ProcessCallbacksNow();
  {
    // This manager's destructor would run anything held over from the earlier registration; the
    // empty log shows nothing was.
    AtExitManager later;
  }
  EXPECT_EQ(log_, "");
}

TEST_F(AtExit, CallbacksRunNewestFirst) {
  {
    AtExitManager m;
    AtExitManager::RegisterCallback(Note, const_cast<char*>("A"));
    AtExitManager::RegisterCallback(Note, const_cast<char*>("B"));
    AtExitManager::RegisterCallback(Note, const_cast<char*>("C"));
  }
  EXPECT_EQ(log_, "CBA");
}

TEST_F(AtExit, CallbackRegisteredWhileRunningRunsBeforeOlderOnes) {
  AtExitManager m;
  AtExitManager::RegisterCallback(Note, const_cast<char*>("A"));
  AtExitManager::RegisterCallback(NoteAndRegister, const_cast<char*>("B"));
  // B is newest, so it logs "B" and registers "!", which is then newer than A and runs next:
  // "B!A".
  AtExitManager::ProcessCallbacksNow();
  EXPECT_EQ(log_, "B!A");
  // Each callback runs once, so a second pass adds nothing.
  AtExitManager::ProcessCallbacksNow();
  EXPECT_EQ(log_, "B!A");
}

TEST_F(AtExit, NewerManagerReplacesOlderOne) {
  auto* older = new AtExitManager;
  AtExitManager::RegisterCallback(Note, const_cast<char*>("old"));
  auto* newer = new AtExitManager;
  AtExitManager::RegisterCallback(Note, const_cast<char*>("new"));
  delete older;  // runs the current (newer) manager's callbacks, then none is current
  EXPECT_EQ(log_, "new");
  AtExitManager::RegisterCallback(Note, const_cast<char*>("lost"));
  // No manager is current by now, so "lost" was dropped on registration and this destructor has
  // nothing to run.
  delete newer;
  EXPECT_EQ(log_, "new");
}

TEST(DMDefMsgProc, AlwaysZero) {
  EXPECT_EQ(qor_base::DMDefMsgProc(0, 0, 0), 0);
  EXPECT_EQ(qor_base::DMDefMsgProc(0x0400, 0xFFFFFFFFu, -1), 0);
}

}  // namespace
