// Commands: how they resolve their targets and what running them gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command/qor_command.h"
#include "core/object/object_manager.h"
#include "core/tests/log_capture.h"
#include "core/tests/object_slot.h"
#include "core/tests/test_object.h"
#include "core/value/matrix.h"

namespace cmd_system {

// Runs a command on the calling thread, with no scheduler between. The result pointer goes through
// unchanged, so a case can pass null to ask for no result at all.
struct CommandTestAccess {
  static bool Invoke(QorCommand* c, qor_value::Value* result) { return c->Invoke(result); }
};

}  // namespace cmd_system

namespace {

using cmd_system::CommandTestAccess;
using cmd_system::QorCommand;
using obj_system::ObjectManager;
using qor_core_test::TestObject;
using qor_value::Value;

// A command with its first reference, released at the end of the scope.
struct Command {
  // In the body c is the parameter, which shadows the member of the same name. Each instance pairs
  // one AddRef with one Release; an implicit copy would release without having added, so Commands
  // are handed round by pointer, as the loops over {&by_pointer, ...} do.
  explicit Command(QorCommand* c) : c(c) { c->AddRef(); }
  ~Command() { c->Release(); }
  QorCommand* operator->() const { return c; }
  QorCommand* c;
};

class CommandTest : public ::testing::Test {
 protected:
  // Builds the tree that the counts in the cases rest on: view holds s1 and panel, panel holds s2,
  // and outside stands beside view at the top. Parents are added before their children. That makes
  // five objects in all, three of them CPluginStock, two of those below view.
  void SetUp() override {
    qor_core_test::RegisterTestTemplates();
    ObjectManager* m = ObjectManager::GetInstance();
    ASSERT_TRUE(m->AddNode(static_cast<IQorObject*>(nullptr), &view_, "view"));
    ASSERT_TRUE(m->AddNode(&view_, &stock1_, "s1"));
    ASSERT_TRUE(m->AddNode(&view_, &panel_, "panel"));
    ASSERT_TRUE(m->AddNode(&panel_, &stock2_, "s2"));
    ASSERT_TRUE(m->AddNode(static_cast<IQorObject*>(nullptr), &outside_, "outside"));
  }

  TestObject view_{"CTestObject"};
  TestObject stock1_{"CPluginStock"};
  TestObject panel_{"CTestObject"};
  TestObject stock2_{"CPluginStock"};
  TestObject outside_{"CPluginStock"};
};

TEST_F(CommandTest, TargetsAreResolvedWhenTheCommandIsMade) {
  // One address with the kind and the exact target list, in order, that it must resolve to. An
  // address that resolves to nothing still makes a command; only its kind tells why there are no
  // targets.
  struct Case {
    const char* app;
    const char* path;
    QorCommand::Kind kind;
    std::vector<IQorObject*> targets;
  };
  // The process answers to its own name as well as to "@". Any other name, the empty one included,
  // gives kRemote and no targets, even though the path "view" exists here.
  const std::string me = ObjectManager::GetAppName();
  // clang-format off
  Case cases[] = {
      {"@", "view\\panel", QorCommand::kSingle, {&panel_}},
      {me.c_str(), "view", QorCommand::kSingle, {&view_}},
      {"@", "view\\CPluginStock", QorCommand::kSeveral, {&stock1_, &stock2_}},  // every depth below view
      {"@", "CPluginStock", QorCommand::kSeveral, {&stock1_, &stock2_, &outside_}},
      {"@", "view\\panel\\CNothing", QorCommand::kNothingToDo, {}},
      {"@", "nowhere\\CPluginStock", QorCommand::kUnresolved, {}},
      {"", "view", QorCommand::kRemote, {}},
      {"other_app", "view", QorCommand::kRemote, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    Command command(new QorCommand(c.app, c.path, "OnInvoke_Echo"));
    EXPECT_EQ(command->GetKind(), c.kind) << c.app << " " << c.path;
    EXPECT_EQ(command->GetQorObjs(), c.targets) << c.path;
  }
  // The cast picks the constructor that takes an object. The five targets are view, s1, panel, s2
  // and outside.
  Command everyone(new QorCommand(static_cast<IQorObject*>(nullptr), "OnInvoke_Echo"));
  EXPECT_STREQ(everyone->GetPath(), "*");
  EXPECT_EQ(everyone->GetQorObjs().size(), 5u) << "a null target addresses every object";
  // The function name is not checked when the command is made: "f" is accepted, and the target is
  // held by object, with an empty path.
  Command one(new QorCommand(&outside_, "f"));
  EXPECT_STREQ(one->GetAppName(), "@");
  EXPECT_STREQ(one->GetPath(), "");
  EXPECT_EQ(one->GetKind(), QorCommand::kSingle);
  Command nulls(new QorCommand(nullptr, nullptr, nullptr));
  EXPECT_STREQ(nulls->GetFuncName(), "");
  // Starts as a non-null dummy that is never dereferenced, so that finding null afterwards proves
  // GetParams wrote to it even with no parameters to return.
  qor_value::Value* first = reinterpret_cast<qor_value::Value*>(1);
  EXPECT_EQ(nulls->GetParams(&first), 0);
  EXPECT_EQ(first, nullptr);
  TestObject late("CPluginStock");
  Command before(new QorCommand("@", "view\\CPluginStock", "OnInvoke_Echo"));
  // late has the template and the parent that the path asks for, so a lookup at this point would
  // find three objects. The command keeps the two found when it was made, s1 and s2.
  ASSERT_TRUE(ObjectManager::GetInstance()->AddNode(&view_, &late, "late"));
  EXPECT_EQ(before->GetQorObjs().size(), 2u) << "an object added later is no target";
}

TEST_F(CommandTest, RunningGivesTheResultOrAMatrixOfResults) {
  Command single(new QorCommand("@", "view\\s1", "OnInvoke_Add"));
  single->AddParam(Value(20));
  single->AddParam(Value(22));
  Value result;
  EXPECT_TRUE(CommandTestAccess::Invoke(single.c, &result));
  EXPECT_EQ(result.Int(), 42);

  // Three targets, two answer: a 2-by-1 matrix of their results.
  Command fan(new QorCommand("@", "CTestObject", "OnInvoke_Add"));
  // Only the target count matters here: view and panel are the two CTestObject nodes. This command
  // is never run.
  ASSERT_EQ(fan->GetQorObjs().size(), 2u);
  Command three(new QorCommand("@", "CPluginStock", "OnInvoke_Add"));
  three->AddParam(Value(1));
  three->AddParam(Value(2));
  // Must come after the command is made, or outside would not be among its three targets. Removed
  // now, it is passed over in the run, and the other two still make the run a success.
  ObjectManager::GetInstance()->DelNode(&outside_);  // still a target, no longer registered
  Value matrix;
  EXPECT_TRUE(CommandTestAccess::Invoke(three.c, &matrix));
  ASSERT_TRUE(matrix.IsMatrix());
  // Rows count the answers and not the targets: 3 targets less 1 unregistered leaves 2 rows, and
  // the last one, at (1, 0), holds 1 + 2 = 3.
  EXPECT_EQ(matrix.Matrix().RowNum(), 2u);
  EXPECT_EQ(matrix.Matrix().ColumnNum(), 1u);
  EXPECT_EQ(matrix.Matrix().GetAt(1, 0).Int(), 3);
  EXPECT_TRUE(CommandTestAccess::Invoke(three.c, nullptr)) << "no result asked: no matrix";

  Command update(new QorCommand("@", "view\\CPluginStock", "Update"));
  update->AddParam(Value("600000"));
  Value six;
  // The run succeeds although the result is 6 and no matrix, so the return value and the number
  // have to be read separately.
  EXPECT_TRUE(CommandTestAccess::Invoke(update.c, &six));
  EXPECT_EQ(six.Int(), 6) << "built-in commands answer nothing";
  ASSERT_FALSE(stock1_.Calls().empty());
  EXPECT_EQ(stock1_.Calls().back(), "Update:600000");

  Command nothing(new QorCommand("@", "view\\CNone", "OnInvoke_Echo"));
  // Having nothing to do counts as success. The result held 42 from the first command, so the 6
  // shows that it was overwritten.
  EXPECT_TRUE(CommandTestAccess::Invoke(nothing.c, &result));
  EXPECT_EQ(result.Int(), 6);
  Command remote(new QorCommand("elsewhere", "view", "OnInvoke_Echo"));
  EXPECT_FALSE(CommandTestAccess::Invoke(remote.c, &result));
  Command missing(new QorCommand("@", "view", "OnInvoke_None"));
  // A registered target without the method makes the run fail with 5, as distinct from the 6 left
  // where no target answered.
  EXPECT_FALSE(CommandTestAccess::Invoke(missing.c, &result));
  EXPECT_EQ(result.Int(), 5);
}

TEST_F(CommandTest, TheCommandCentreMayNotCallInProcessMethods) {
  qor_core_test::LogCapture log;
  Command from_centre(new QorCommand("@", "view", "OnInvoke_TakeTable"));
  from_centre->AddParam(Value(12345));
  // The caller decides the outcome: the command named local below differs from this one only in
  // leaving the caller unset, and it runs.
  from_centre->SetCaller(obj_system::Caller::kCommandCentre);
  Value result;
  EXPECT_FALSE(CommandTestAccess::Invoke(from_centre.c, &result));
  EXPECT_EQ(result.Int(), 6);
  EXPECT_TRUE(view_.Calls().empty()) << "never run";
  EXPECT_EQ(log.Count("命令调度：命令中心调用的命令(OnInvoke_TakeTable)只能在进程内调用，拒绝执行！"), 1);
  // Several refusals are one line.
  log.Clear();
  // Three targets match, so a line logged for each refusal would give a count of 3 below.
  Command many(new QorCommand("@", "CPluginStock", "OnInvoke_TakeTable"));
  many->AddParam(Value(1));
  many->SetCaller(obj_system::Caller::kCommandCentre);
  EXPECT_FALSE(CommandTestAccess::Invoke(many.c, &result));
  EXPECT_EQ(log.Count("只能在进程内调用"), 1);
  // The same method from this process runs.
  Command local(new QorCommand("@", "view", "OnInvoke_TakeTable"));
  local->AddParam(Value(12345));
  EXPECT_TRUE(CommandTestAccess::Invoke(local.c, &result));
  EXPECT_EQ(result.Int(), 1);
}

// A command made for one object never reaches another made later at the same
// address, whether it named the object by pointer or by path; it fails as a
// command to an unregistered object does.
TEST_F(CommandTest, ACommandRunsOnlyOnTheRegistrationItWasMadeFor) {
  ObjectManager* m = ObjectManager::GetInstance();
  // Each Make puts its object at the same address, which is what lets a stale pointer look valid
  // again.
  qor_core_test::ObjectSlot<> slot;
  TestObject* first = slot.Make("CReused");
  ASSERT_TRUE(m->AddNode(&view_, first, "reused"));
  Command by_pointer(new QorCommand(first, "OnInvoke_Echo"));
  Command by_path(new QorCommand("@", "view\\reused", "OnInvoke_Echo"));
  Command by_template(new QorCommand("@", "view\\CReused", "OnInvoke_Echo"));
  Command builtin(new QorCommand(first, "Update"));
  // The yardstick: its target is simply removed below, and the commands whose target was replaced
  // must end with the same result as this one.
  Command gone(new QorCommand(&outside_, "OnInvoke_Echo"));
  for (const Command* c : {&by_pointer, &by_path, &by_template, &builtin})
    (*c)->AddParam(Value("meant for the first"));
  m->DelNode(&outside_);

  TestObject* second = slot.Make("CReused");
  // Guards the premise. With two different addresses the checks below would pass without testing
  // anything.
  ASSERT_EQ(static_cast<IQorObject*>(second), static_cast<IQorObject*>(first));
  ASSERT_TRUE(m->AddNode(&view_, second, "reused"));
  Value unregistered;
  EXPECT_FALSE(CommandTestAccess::Invoke(gone.c, &unregistered));
  // Covers the target named by pointer, by path and by template, and a built-in command too, since
  // each of them could reach the new object by its own route.
  for (const Command* c : {&by_pointer, &by_path, &by_template, &builtin}) {
    Value result;
    EXPECT_FALSE(CommandTestAccess::Invoke(c->c, &result))
        << (*c)->GetFuncName() << " " << (*c)->GetPath();
    EXPECT_EQ(result.Int(), unregistered.Int()) << "the result of a command to an unregistered object";
  }
  EXPECT_TRUE(second->Calls().empty());

  // Commands made for the second object reach it.
  Command fresh(new QorCommand(second, "OnInvoke_Echo"));
  fresh->AddParam(Value("for the second"));
  Value echoed;
  EXPECT_TRUE(CommandTestAccess::Invoke(fresh.c, &echoed));
  EXPECT_STREQ(echoed.Str(), "for the second");
  Command fan(new QorCommand("@", "view\\CReused", "OnInvoke_Echo"));
  EXPECT_TRUE(CommandTestAccess::Invoke(fan.c, nullptr));
  // The fan command was given no parameter, hence the empty text after the second "Echo:". Nothing
  // from the four older commands shows up in the list.
  EXPECT_EQ(second->Calls(), (std::vector<std::string>{"Echo:for the second", "Echo:"}));
  // Of several targets, the replaced one alone is skipped.
  TestObject stock("CReused");
  ASSERT_TRUE(m->AddNode(&view_, &stock, "stock"));
  Command both(new QorCommand("@", "view\\CReused", "OnInvoke_Echo"));
  ASSERT_EQ(both->GetQorObjs().size(), 2u);
  // Replaces second after the command has resolved its two targets, so one target is stale and the
  // other still good.
  TestObject* third = slot.Make("CReused");
  ASSERT_TRUE(m->AddNode(&view_, third, "reused"));
  Value answers;
  EXPECT_TRUE(CommandTestAccess::Invoke(both.c, &answers));
  ASSERT_TRUE(answers.IsMatrix());
  // A command addressed by template answers with a matrix even when one target alone has answered,
  // here 1 by 1.
  EXPECT_EQ(answers.Matrix().RowNum(), 1u);
  EXPECT_TRUE(third->Calls().empty());
  EXPECT_EQ(stock.Calls().size(), 1u);
}

// A command for an object not yet in the tree names no registration: it
// does not run once the object registers, as none made before could.
TEST_F(CommandTest, ACommandForAnObjectNotYetRegisteredNeverRuns) {
  TestObject later("CTestObject");
  // Made before AddNode on purpose. The kind is already kSingle, so the kind does not tell whether
  // the command will be able to run.
  Command early(new QorCommand(&later, "OnInvoke_Echo"));
  EXPECT_EQ(early->GetKind(), QorCommand::kSingle);
  ASSERT_TRUE(ObjectManager::GetInstance()->AddNode(&view_, &later, "later"));
  Value result;
  EXPECT_FALSE(CommandTestAccess::Invoke(early.c, &result));
  EXPECT_EQ(result.Int(), 6);
  EXPECT_TRUE(later.Calls().empty());
  // Calls through the tree by address reach whatever is registered there now.
  Command direct(new QorCommand(&later, "OnInvoke_Echo"));
  EXPECT_TRUE(ObjectManager::Invoke(&later, direct.c, &result));
  // The object is passed in by the caller here, so the registration the command was made for is
  // not consulted. The same command that has just failed now runs, which gives two calls together
  // with direct.
  EXPECT_TRUE(ObjectManager::Invoke(&later, early.c, &result)) << "the caller vouches for the object";
  EXPECT_EQ(later.Calls().size(), 2u);
}

}  // namespace
