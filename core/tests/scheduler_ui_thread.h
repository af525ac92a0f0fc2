// The tests' UI thread carrying the command scheduler's window: made by the
// first test that needs it and stopped when the tests end, before the
// scheduler's singleton goes at exit, since a thread still pumping then would
// run commands on a deleted scheduler.
#pragma once

#include <gtest/gtest.h>

#include "core/command/cmd_scheduler.h"
#include "core/tests/ui_thread.h"

namespace qor_core_test {

inline UiThread*& SchedulerUiSlot() {
  static UiThread* ui = nullptr;
  return ui;
}

inline UiThread* SchedulerUiThread() {
  if (!SchedulerUiSlot()) {
    SchedulerUiSlot() = new UiThread();
    cmd_system::CmdScheduler::GetInstance()->Init(SchedulerUiSlot()->window(),
                                                  cmd_system::CmdScheduler::kCommandMessage);
  }
  return SchedulerUiSlot();
}

class SchedulerUiStop : public ::testing::Environment {
 public:
  void TearDown() override {
    delete SchedulerUiSlot();
    SchedulerUiSlot() = nullptr;
  }
};
inline const ::testing::Environment* const g_scheduler_ui_stop =
    ::testing::AddGlobalTestEnvironment(new SchedulerUiStop);

}  // namespace qor_core_test
