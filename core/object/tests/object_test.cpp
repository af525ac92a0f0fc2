// The COM-like base and the dispatch of named methods.
#include <gtest/gtest.h>

#include "core/command/qor_command.h"
#include "core/object/qor_com.h"
#include "core/tests/log_capture.h"
#include "core/tests/test_object.h"

namespace {

using qor_core_test::LogCapture;
using qor_core_test::TestObject;
using qor_value::Value;

// Drops a reference of its own while it is destroyed.
class Reentrant : public qor_com::CUnknown {
 public:
  explicit Reentrant(int* destroyed) : CUnknown("Reentrant", nullptr), destroyed_(destroyed) {}
  // The count rises and falls back once more during destruction. If that second fall deleted the
  // object again, this body would run twice and the counter would show 2.
  ~Reentrant() override {
    NonDelegatingAddRef();
    NonDelegatingRelease();
    ++*destroyed_;
  }

 private:
  int* destroyed_;
};

TEST(QorCom, CountsAndInterfaces) {
  // Other objects may be alive already, so the live count is compared with this starting value.
  const int32_t before = qor_com::CBaseObject::ObjectsActive();
  int destroyed = 0;
  auto* object = new Reentrant(&destroyed);
  EXPECT_EQ(qor_com::CBaseObject::ObjectsActive(), before + 1);
  // A new object starts at a count of 0, and this first reference is the one released at the end.
  EXPECT_EQ(object->NonDelegatingAddRef(), 1u);
  // Starts as a non-null value, so the null check below proves that a refused query clears the
  // pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(object->NonDelegatingQueryInterface(IID_IQorObject, &out), com::E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(object->NonDelegatingQueryInterface(com::IID_IUnknown, nullptr), com::E_POINTER);
  ASSERT_EQ(object->NonDelegatingQueryInterface(com::IID_IUnknown, &out), com::S_OK);
  EXPECT_EQ(out, object->GetOwner());
  // The successful query raised the count from 1 to 2, so dropping its reference reports 1.
  EXPECT_EQ(static_cast<com::IUnknown*>(out)->Release(), 1u);
  EXPECT_EQ(qor_com::GetInterface(object->GetOwner(), nullptr), com::E_POINTER);
  EXPECT_EQ(object->NonDelegatingRelease(), 0u) << "the last reference deletes it";
  EXPECT_EQ(destroyed, 1) << "a reference taken and dropped while it goes does not delete it twice";
  EXPECT_EQ(qor_com::CBaseObject::ObjectsActive(), before);

  // A command answers IID_IUnknown only, through its owner.
  auto* command = new cmd_system::QorCommand("@", "x", "f");
  // Commands also start without a reference. After this one the query makes 2, and the release
  // below reports 1.
  command->AddRef();
  void* unknown = nullptr;
  EXPECT_EQ(command->QueryInterface(com::IID_IUnknown, &unknown), com::S_OK);
  EXPECT_EQ(static_cast<com::IUnknown*>(unknown)->Release(), 1u);
  EXPECT_EQ(command->QueryInterface(IID_IQorObject, &unknown), com::E_NOINTERFACE);
  command->Release();
}

TEST(QorBaseObject, NamesAndCountsAreChecked) {
  qor_core_test::RegisterTestTemplates();
  LogCapture log;
  TestObject object;
  // A null name is ignored and the name from construction stays.
  object.SetTemplateName(nullptr);
  EXPECT_STREQ(object.GetTemplateName(), "CTestObject");

  // Each row is one call. Method names here are matched by exact case, so OnInvoke_add is refused
  // although template lookups would accept it. When a method throws, Invoke answers false but what
  // the method had already written to the result remains, as with "partly done".
  struct Case {
    const char* function;
    std::vector<Value> params;
    bool ok;
    Value expected;
    const char* line;  // "" for none
  };
  // clang-format off
  Case cases[] = {
      {"OnInvoke_Add", {Value(2), Value(3)}, true, Value(5), ""},
      {"OnInvoke_add", {Value(2), Value(3)}, false, Value(5), "对象实例：调用方法失败，不存在OnInvoke_add!"},
      {"OnInvoke_Add", {Value(2)}, false, Value(7), "对象实例：调用方法(OnInvoke_Add)失败，参数数量不正确!"},
      {"OnInvoke_Echo", {Value(1), Value(2), Value(3)}, true, Value(1), ""},  // no count check
      {"OnInvoke_Echo", {}, true, Value("echo"), ""},
      {"OnInvoke_Fail", {Value(1)}, false, Value(7), "对象实例：调用方法(OnInvoke_Fail)失败，参数数量不正确!"},
      {"OnInvoke_Fail", {}, false, Value("partly done"), "对象实例：调用方法(OnInvoke_Fail)异常, 坏了"},
  };
  // clang-format on
  for (Case& c : cases) {
    auto* command = new cmd_system::QorCommand(&object, c.function);
    // Holds the command for the whole call; the release at the end of the loop body drops this
    // reference.
    command->AddRef();
    for (const Value& p : c.params) command->AddParam(p);
    Value result;
    // Cleared for each row, so the count of exactly 1 below belongs to this call alone.
    log.Clear();
    EXPECT_EQ(object.Invoke(command, &result), c.ok) << c.function;
    EXPECT_STREQ(result.Str(), Value(c.expected).Str()) << c.function;
    if (*c.line) {
      EXPECT_EQ(log.Count(c.line), 1) << c.line;
    }
    command->Release();
  }

  // Commands: no entry is silent, a wrong count and an exception are logged.
  log.Clear();
  auto* update = new cmd_system::QorCommand(&object, "Update");
  update->AddRef();
  // Update takes one parameter and the command has none yet, so it is refused with a log line.
  object.DoCommand(update);
  EXPECT_TRUE(log.Has("对象实例：调用命令(Update)失败，参数数量不正确!"));
  // The same command is used again: with one parameter the count fits, and the object records the
  // call as name, colon, parameter.
  update->AddParam(Value("info"));
  object.DoCommand(update);
  ASSERT_FALSE(object.Calls().empty());
  EXPECT_EQ(object.Calls().back(), "Update:info");
  update->Release();
  // Differs from Update only in case, so no entry matches. DoCommand has no result, and unlike
  // Invoke it logs nothing for a missing method.
  auto* unknown = new cmd_system::QorCommand(&object, "update");
  unknown->AddRef();
  log.Clear();
  object.DoCommand(unknown);
  EXPECT_TRUE(log.Lines().empty());
  unknown->Release();
}

}  // namespace
