// A test-owned object with a method table of its own, for the tests of
// dispatch, the object tree, commands and the scheduler.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/object/func_info.h"
#include "core/object/template_manager.h"
#include "core/tests/owned_object.h"
#include "core/value/value.h"
#include "platform/win/event.h"
#include "platform/win/thread.h"

namespace qor_core_test {

// Each method notes its name and thread before it does its work, so a test can read back what ran,
// in which order and on which thread.
class TestObject : public OwnedObject {
 public:
  explicit TestObject(const char* template_name = "CTestObject") { SetTemplateName(template_name); }

  // Only declared here: the tables these return name the methods of this class, so they can be
  // built only once it is complete.
  const obj_system::Func_Map* GetInvokeMap() override;
  const obj_system::Func_Map* GetCommandMap() override;

  // The methods.
  // Records "Echo:<text of its first parameter>".
  void Echo(int count, qor_value::Value* params, qor_value::Value* result) {
    // Without parameters, or when the first is no string, the note is a bare "Echo:". The result
    // is still the first parameter whatever its type, or "echo" when there is none.
    Note(std::string("Echo:") + (count > 0 && params[0].IsStr() ? params[0].Str() : ""));
    *result = count > 0 ? params[0] : qor_value::Value("echo");
  }
  // Reads two parameters without looking at the count, so a caller must pass both, as kTwoInts in
  // the table declares.
  void Add(int, qor_value::Value* params, qor_value::Value* result) {
    Note("Add");
    *result = params[0].Int() + params[1].Int();
  }
  void Fail(int, qor_value::Value*, qor_value::Value* result) {
    Note("Fail");
    *result = "partly done";
    // The result is already set when this throws, so a test can see what a caller makes of a
    // half-finished method.
    throw cmd_system::RuntimeError("坏了");
  }
  // Waits until Release is called (or 10 s).
  void Block(int, qor_value::Value*, qor_value::Value* result) {
    Note("Block");
    // Set after the note, so a test that has waited on Blocked() finds "Block" in Calls(). The
    // outcome of the wait below is not looked at: a timeout also gives "unblocked".
    blocked_.Set();
    release_.Wait(10000);
    *result = "unblocked";
  }
  // Takes a table's handle-table id: for this process only.
  void TakeTable(int, qor_value::Value*, qor_value::Value* result) {
    Note("TakeTable");
    *result = 1;
  }
  void Update(int count, qor_value::Value* params, qor_value::Value*) {
    Note(std::string("Update:") + (count > 0 ? params[0].Str() : ""));
  }
  void Seen(int, qor_value::Value*, qor_value::Value* result) {
    // Noted before counting, so the call counts itself: the first Seen after ClearCalls returns 1.
    Note("Seen");
    *result = static_cast<int>(Calls().size());
  }

  // Runs the test's hook, under the tree's lock as every method.
  void Hook(int, qor_value::Value*, qor_value::Value* result) {
    Note("Hook");
    // Note has released mutex_ by now, so the hook may call Calls() or ClearCalls() on this
    // object. The hook itself is read without the mutex; set it before the call can come.
    if (hook) hook();
    *result = 1;
  }
  std::function<void()> hook;

  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(mutex_);
    return calls_;
  }
  std::vector<win::DWORD> Threads() {
    std::lock_guard<std::mutex> hold(mutex_);
    return threads_;
  }
  void ClearCalls() {
    std::lock_guard<std::mutex> hold(mutex_);
    calls_.clear();
    threads_.clear();
  }
  // Block signals this when it starts; ReleaseBlock lets it return.
  win::Event& Blocked() { return blocked_; }
  void ReleaseBlock() { release_.Set(); }

 private:
  // Both lists grow under one lock, so entry i of Threads() belongs to entry i of Calls(),
  // provided no call comes between the two reads.
  void Note(const std::string& call) {
    std::lock_guard<std::mutex> hold(mutex_);
    calls_.push_back(call);
    threads_.push_back(win::GetCurrentThreadId());
  }

  std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<win::DWORD> threads_;
  win::Event blocked_{true, false};
  win::Event release_{true, false};
};

// clang-format off
inline const char kNoParams[] = "";
// One type code per parameter, ended by 0: two ints make three bytes. kNoParams holds the
// terminator alone, which differs from the nullptr some rows below use.
inline const char kTwoInts[] = {static_cast<char>(qor_value::kInt), static_cast<char>(qor_value::kInt), 0};
inline const char kOneInt[] = {static_cast<char>(qor_value::kInt), 0};

// One writable array shared by every TestObject and by TestInvokeTable, so a change to a row shows
// in all of them. The rows vary on purpose: with a parameter list, with an empty one, with
// nullptr, and one with kFuncInProcessOnly.
inline obj_system::Func_Info g_test_invoke[] = {
    {1, qor_value::kNull, 1, "OnInvoke_Echo", nullptr, "value", "回声", 0, obj_system::kHandler<&TestObject::Echo>},
    {1, qor_value::kInt, 2, "OnInvoke_Add", kTwoInts, "a,b", "相加", 0, obj_system::kHandler<&TestObject::Add>},
    {1, qor_value::kNull, 3, "OnInvoke_Fail", kNoParams, "", "失败", 0, obj_system::kHandler<&TestObject::Fail>},
    {1, qor_value::kString, 4, "OnInvoke_Block", nullptr, "", "阻塞", 0, obj_system::kHandler<&TestObject::Block>},
    {1, qor_value::kInt, 5, "OnInvoke_TakeTable", kOneInt, "table", "表", obj_system::kFuncInProcessOnly,
     obj_system::kHandler<&TestObject::TakeTable>},
    {1, qor_value::kInt, 6, "OnInvoke_Seen", nullptr, "", "次数", 0, obj_system::kHandler<&TestObject::Seen>},
    {1, qor_value::kInt, 7, "OnInvoke_Hook", nullptr, "", "钩子", 0, obj_system::kHandler<&TestObject::Hook>},
};
// The built-in command declared by kind and id alone; its handler is ours.
inline obj_system::Func_Info g_test_commands[] = {
    {1, 0, 1000, nullptr, nullptr, nullptr, nullptr, 0, obj_system::kHandler<&TestObject::Update>},
};
// clang-format on

inline const obj_system::Func_Map* TestObject::GetInvokeMap() {
  // The count comes from the array, so a new row needs no change here. The map is static because
  // callers get a pointer to it.
  static const obj_system::Func_Map map{0, g_test_invoke, static_cast<int32_t>(std::size(g_test_invoke))};
  return &map;
}

inline const obj_system::Func_Map* TestObject::GetCommandMap() {
  static const obj_system::Func_Map map{0, g_test_commands,
                                        static_cast<int32_t>(std::size(g_test_commands))};
  return &map;
}

}  // namespace qor_core_test

namespace qor_core_test {

// The caller must delete the object: Release in OwnedObject only lowers the count and frees
// nothing.
inline IQorObject* CreateTestObject(const char* template_name) { return new TestObject(template_name); }
inline obj_system::Func_Info* TestInvokeTable(int* count) {
  *count = static_cast<int>(std::size(g_test_invoke));
  return g_test_invoke;
}
inline obj_system::Func_Info* TestCommandTable(int* count) {
  *count = static_cast<int>(std::size(g_test_commands));
  return g_test_commands;
}

// "CTestObject" and "CPluginStock", registered once per process.
inline void RegisterTestTemplates() {
  static const obj_system::Obj_Template_Info templates[] = {
      {1, "CTestObject", &CreateTestObject, 0, &TestInvokeTable, &TestCommandTable},
      {1, "CPluginStock", &CreateTestObject, 0, &TestInvokeTable, &TestCommandTable},
  };
  // The static initialiser makes repeated calls register nothing more. The 2 must match the number
  // of rows above.
  static const bool once = obj_system::TemplateManager::GetInstance()->Add(templates, 2);
  (void)once;
}

}  // namespace qor_core_test
