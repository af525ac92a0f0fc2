// What the tests of the centre's entries for the second script language
// share: a module folder of the process's own (QOR_MODULE_DIR, set before
// the centre first starts, so the local script folder "cfg/script/" lies in
// it), the scheduler's UI thread, a registered script object, and the
// recording client of the centre's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/object/object_manager.h"
#include "core/tests/scheduler_ui_thread.h"
#include "platform/testing/scratch_folder.h"
#include "script/calc/calculate_center.h"
#include "script/calc/calculate_center_internal.h"
#include "script/calc/tests/center_support.h"
#include "script/v2/external_source.h"
#include "script_object.h"

namespace qor_script_v2_test {

using qor_calculate::CalculateCenter;
using qor_core_test::SchedulerUiThread;
using qor_script_test::RecordingClient;
using Notices = std::vector<std::string>;

// The module folder of this process: made, and named in QOR_MODULE_DIR,
// before anything asks for it; removed at exit.
inline qor_test::ScratchFolder& ModuleFolder() {
  static qor_test::ScratchFolder* folder = [] {
    auto* f = new qor_test::ScratchFolder("qor_v2_centre");
    f->Write("cfg/script/.keep", "");
    setenv("QOR_MODULE_DIR", (f->path() + "/").c_str(), 1);
    return f;
  }();
  return *folder;
}

inline CalculateCenter* Center() { return CalculateCenter::GetInstance(); }

class CentreV2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleFolder();
    SchedulerUiThread();
    ASSERT_TRUE(obj_system::ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr),
                                                                  &object_, Name("script_object").c_str()));
    ASSERT_TRUE(Center()->Init(nullptr));
  }
  void TearDown() override {
    SchedulerUiThread()->Unblock();
    Center()->UnInit();
    EXPECT_EQ(qor_calculate::CenterTestAccess::LiveCount(), 0u);
    obj_system::ObjectManager::GetInstance()->DelNode(&object_);
  }

  // A name no other case of this process uses (cases repeat and shuffle).
  static std::string Name(const std::string& stem) {
    static int n = 0;
    return stem + "_" + std::to_string(++n);
  }
  // A module file under the local script folder; its name relative to it.
  std::string WriteScript(const std::string& text, const std::string& stem = "m") {
    const std::string name = Name(stem) + ".qs";
    ModuleFolder().Write("cfg/script/" + name, text);
    return name;
  }
  static std::string ScriptPath(const std::string& name) {
    return ModuleFolder().Path("cfg/script/" + name);
  }

  // Runs f on the UI thread and waits for it.
  static void OnUi(const std::function<void()>& f) { SchedulerUiThread()->Run(f); }

  ScriptObject object_;
};

}  // namespace qor_script_v2_test
