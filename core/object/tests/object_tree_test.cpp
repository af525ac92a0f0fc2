// Templates and the object tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/command/qor_command.h"
#include "core/message/messages.h"
#include "core/object/object_manager.h"
#include "core/object/template_manager.h"
#include "core/tests/log_capture.h"
#include "core/tests/test_object.h"
#include "platform/testing/own_process.h"
#include "platform/testing/scratch_test.h"

namespace {

// Templates are never removed, and the application's name and the log file
// it opens stay with the process.
QOR_OWN_PROCESS("TemplateManager.RegistrationStopsAtAKnownNameAndFillsInBuiltins");
QOR_OWN_PROCESS("AppNameTest.*");

using obj_system::ObjectManager;
using obj_system::TemplateManager;
using qor_core_test::LogCapture;
using qor_core_test::TestObject;

// Not const, because Add writes into it. Id 1001 is the built-in SwitchStock declared without
// texts; id 7 matches no built-in and must come through unchanged.
obj_system::Func_Info g_no_name_commands[] = {
    {1, 0, 1001, nullptr, nullptr, nullptr, nullptr, 0, {nullptr}},
    {1, 0, 7, "OnCommand_Own", nullptr, nullptr, nullptr, 0, {nullptr}},
};
obj_system::Func_Info* NoNameCommands(int* count) {
  *count = 2;
  return g_no_name_commands;
}

TEST(TemplateManager, RegistrationStopsAtAKnownNameAndFillsInBuiltins) {
  qor_core_test::RegisterTestTemplates();
  TemplateManager* t = TemplateManager::GetInstance();
  // The test templates are registered already, so the count is checked relative to this.
  const int before = t->GetCount();
  // Static because the manager keeps these addresses for the rest of the process.
  static const obj_system::Obj_Template_Info more[] = {
      {1, "CFirstNew", nullptr, 0, nullptr, &NoNameCommands},
      {1, "ctestobject", nullptr, 0, nullptr, nullptr},  // known, whatever the case
      {1, "CNeverAdded", nullptr, 0, nullptr, nullptr},
  };
  // True although the second name stops the loop and only one of the three is added.
  EXPECT_TRUE(t->Add(more, 3));
  EXPECT_EQ(t->GetCount(), before + 1);
  EXPECT_EQ(t->Find("CNeverAdded"), nullptr);
  // Compares addresses: the manager hands back the registered struct itself, not a copy.
  EXPECT_EQ(t->Find("cfirstnew"), &more[0]);
  EXPECT_FALSE(t->Add(nullptr, 1));
  EXPECT_FALSE(t->Add(more, 0));
  EXPECT_STREQ(g_no_name_commands[0].name, "SwitchStock");
  EXPECT_STREQ(g_no_name_commands[0].param_names, "stockinfo");
  EXPECT_STREQ(g_no_name_commands[0].document, "切换股票");
  // The parameter text holds one type byte and a terminator, so it equals a string of length one.
  EXPECT_EQ(std::string(g_no_name_commands[0].params),
            std::string(1, static_cast<char>(qor_value::kString)));
  EXPECT_STREQ(g_no_name_commands[1].name, "OnCommand_Own") << "other entries stay";

  EXPECT_EQ(TemplateManager::GetCmdIDByName("update"), 0);
  EXPECT_EQ(TemplateManager::GetCmdIDByName("Update"), 1000);
  EXPECT_EQ(TemplateManager::GetCmdIDByName("SwitchStyle"), 1002);
  // With 7 entries the valid indexes are 0 to 6, which makes 7 below the first one out of range.
  EXPECT_EQ(t->GetFuncCount("CTestObject"), 7);
  EXPECT_EQ(t->GetCmdCount("CFirstNew"), 2);
  EXPECT_EQ(t->GetFuncCount("CFirstNew"), 0) << "no invoke table";
  // Index and id are separate: OnInvoke_Add stands at index 1 but has id 2.
  EXPECT_STREQ(t->GetFunc("CTestObject", 1)->name, "OnInvoke_Add");
  EXPECT_EQ(t->GetFunc("CTestObject", 7), nullptr);
  EXPECT_EQ(t->GetCmd("CTestObject", 0)->id, 1000);
  EXPECT_EQ(t->GetIDByName("ctestobject", "onInvoke_add"), 2) << "without regard to case";
  EXPECT_EQ(t->GetIDByName("CTestObject", "nothing"), 0);
  EXPECT_STREQ(t->GetNameByID("CTestObject", 3), "OnInvoke_Fail");
  EXPECT_TRUE(t->Find("CTestObject", 6));
  EXPECT_FALSE(t->Find("CTestObject", 1000)) << "the invoke table only";
  EXPECT_TRUE(t->Find("CTestObject", "ONINVOKE_ECHO"));
  EXPECT_EQ(t->GetInfo(-1), nullptr);
}

TEST(ObjectTree, PathsIdsAndRefusals) {
  LogCapture log;
  ObjectManager* m = ObjectManager::GetInstance();
  TestObject a, b, c, d, e, loose, stranger;
  // The cast chooses the overload that takes a parent object; a bare null would also fit the one
  // that takes a parent path.
  ASSERT_TRUE(m->AddNode(static_cast<IQorObject*>(nullptr), &a, nullptr));
  // Read back, not assumed, because earlier tests in the process may have used ids. The later
  // expectations are offsets from it.
  const uint32_t first = ObjectManager::GetIDByIns(&a);
  const std::string a_path = std::to_string(first);
  EXPECT_STREQ(ObjectManager::GetPathByIns(&a), a_path.c_str()) << "named by its id";
  ASSERT_TRUE(m->AddNode(static_cast<IQorObject*>(nullptr), &b, nullptr));
  EXPECT_EQ(ObjectManager::GetIDByIns(&b), first + 1);
  EXPECT_STREQ(ObjectManager::GetPathByIns(&b), std::to_string(first + 1).c_str());
  ASSERT_TRUE(m->AddNode(&a, &c, "kid"));
  // A path is the parent's path, a backslash and the name: if a had id 1, this would be 1\kid.
  EXPECT_STREQ(ObjectManager::GetPathByIns(&c), (a_path + "\\kid").c_str());
  EXPECT_EQ(ObjectManager::GetInsByPath((a_path + "\\kid").c_str()), &c);
  EXPECT_EQ(ObjectManager::GetInsByID(first + 2), &c);

  // The name equals the path a got from its id, so the two would clash at the top level.
  EXPECT_FALSE(m->AddNode(static_cast<IQorObject*>(nullptr), &d, a_path.c_str()));
  EXPECT_TRUE(log.Has("对象管理器：添加失败，已存在相同路径的对象2"));
  EXPECT_FALSE(m->AddNode(&b, &c, "again")) << "an object is registered once";
  EXPECT_TRUE(log.Has("对象管理器：添加失败，对象已在对象树中"));
  EXPECT_FALSE(m->AddNode(&a, static_cast<IQorObject*>(nullptr), "x"));
  EXPECT_TRUE(log.Has("对象管理器：对象为空2"));
  ASSERT_TRUE(m->AddNode(&stranger, &loose, "loose")) << "an unregistered parent: the top level";
  EXPECT_STREQ(ObjectManager::GetPathByIns(&loose), "loose");
  // a, b and c hold first to first + 2, so the three refused adds took two numbers between them,
  // not one each.
  EXPECT_EQ(ObjectManager::GetIDByIns(&loose), first + 5) << "refused adds used numbers too";
  EXPECT_EQ(ObjectManager::GetIDByIns(&stranger), 0u);

  // The parent is given by path here. The earlier refusal left d unregistered, so it can still be
  // added.
  ASSERT_TRUE(m->AddNode(a_path.c_str(), &d, "by_path"));
  EXPECT_STREQ(ObjectManager::GetPathByIns(&d), (a_path + "\\by_path").c_str());
  EXPECT_FALSE(m->AddNode(a_path.c_str(), nullptr, "n"));
  EXPECT_TRUE(log.Has("对象管理器：对象为空1"));
  // No object has this parent path, so the add falls back to the top level, where "loose" is
  // already taken. The same call with the free name "e" succeeds.
  EXPECT_FALSE(m->AddNode("nowhere", &e, "loose"));
  EXPECT_TRUE(log.Has("对象管理器：添加失败，已存在相同路径的对象1"));
  ASSERT_TRUE(m->AddNode("nowhere", &e, "e"));
  EXPECT_STREQ(ObjectManager::GetPathByIns(&e), "e");
}

TEST(ObjectTree, QueriesAndRemoval) {
  LogCapture log;
  ObjectManager* m = ObjectManager::GetInstance();
  // The tree is root with children c1 and c2, and g below c1. The constructor argument is the
  // template name, which the filtered query below selects by.
  TestObject root("CRoot"), child1("CPluginStock"), child2("CTestObject"), grand("CPluginStock");
  ASSERT_TRUE(m->AddNode(static_cast<IQorObject*>(nullptr), &root, "root"));
  ASSERT_TRUE(m->AddNode(&root, &child1, "c1"));
  ASSERT_TRUE(m->AddNode(&root, &child2, "c2"));
  ASSERT_TRUE(m->AddNode(&child1, &grand, "g"));

  std::vector<IQorObject*> all;
  m->GetSubNodes(&root, all, true);
  // The root itself is not part of the answer.
  EXPECT_EQ(all, (std::vector<IQorObject*>{&grand, &child1, &child2}))
      << "descendants before their parent";
  std::vector<IQorObject*> direct;
  m->GetSubNodes(&root, direct, false);
  EXPECT_EQ(direct, (std::vector<IQorObject*>{&child1, &child2}));
  std::vector<IQorObject*> stocks;
  // child2 is left out because its template is CTestObject.
  m->GetSubNodes("root", "CPluginStock", stocks, true);
  EXPECT_EQ(stocks, (std::vector<IQorObject*>{&grand, &child1}));
  std::vector<IQorObject*> none;
  m->GetSubNodes("no\\such", "*", none, true);
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(log.Has("对象管理器：没有找到路径对应的对象，获取子节点失败！"));

  EXPECT_EQ(m->GetSubNodesCount(&root, false), 2);
  EXPECT_EQ(m->GetSubNodesCount(&root, true), 3);
  // A leaf answers 0 and also logs a line, so a count of 0 is not silent.
  EXPECT_EQ(m->GetSubNodesCount(&child2, false), 0);
  EXPECT_TRUE(log.Has("对象管理器：没有找到对象对应的管理器，获取子节点数量失败！"));
  // Holds only while no other object is registered; those of other tests left the tree when they
  // were destroyed.
  EXPECT_EQ(m->GetSubNodesCount(nullptr, true), 4) << "every registered object";
  EXPECT_EQ(m->GetSubNode(&root, 0), &child1);
  EXPECT_EQ(m->GetSubNode(&root, 2), nullptr);
  // A null parent stands for the top level, whose first object is root.
  EXPECT_EQ(m->GetSubNode(nullptr, 0), &root);

  m->SetMgrPath("npdemo");
  core_message::Obj_Ins_Info* tree = nullptr;
  // The four objects plus one node for the manager itself, which carries the path set above. The
  // caller gets the tree and gives it back through DestroyAllNodeInfo.
  EXPECT_EQ(m->EnumAllNodeInfo(nullptr, &tree), 5);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->obj_name, "ObjectManager");
  EXPECT_EQ(tree->ins_name, "npdemo");
  ASSERT_EQ(tree->children.size(), 1u);
  EXPECT_EQ(tree->children[0]->ins_name, "root");
  ASSERT_EQ(tree->children[0]->children.size(), 2u);
  // ins_name holds the full path, not just the last name.
  EXPECT_EQ(tree->children[0]->children[0]->children[0]->ins_name, "root\\c1\\g");
  m->DestroyAllNodeInfo(tree);
  // Starting from an object gives that object as the top node, so child1 and grand make 2 and
  // there is no manager node.
  EXPECT_EQ(m->EnumAllNodeInfo(&child1, &tree), 2);
  EXPECT_EQ(tree->ins_id, ObjectManager::GetIDByIns(&child1));
  m->DestroyAllNodeInfo(tree);
  EXPECT_EQ(m->EnumAllNodeInfo(nullptr, nullptr), 0);

  m->DelNode(&child1);
  EXPECT_EQ(ObjectManager::GetInsByPath("root\\c1\\g"), nullptr) << "its descendants went with it";
  EXPECT_EQ(ObjectManager::GetIDByIns(&grand), 0u);
  // Removing child1 took grand along, which leaves root and child2.
  EXPECT_EQ(m->GetSubNodesCount(nullptr, true), 2);
  // Removal only unregisters: grand still exists and can be added under a different parent.
  EXPECT_TRUE(m->AddNode(&root, &grand, "g")) << "a removed object may come back";
  m->DelNode(nullptr);
  m->DelNode(&child1);  // no longer registered: nothing
}

TEST(ObjectTree, ObjectsLeaveWhenDestroyedAndUnregisteredOnesAreNotCalled) {
  qor_core_test::RegisterTestTemplates();
  ObjectManager* m = ObjectManager::GetInstance();
  {
    // The inner block ends this object's life while it is still registered; its destruction must
    // take it out of the tree.
    TestObject gone;
    ASSERT_TRUE(m->AddNode(static_cast<IQorObject*>(nullptr), &gone, "gone"));
  }
  EXPECT_EQ(ObjectManager::GetInsByPath("gone"), nullptr);
  // The caller owns what Create makes. The template is found without regard to case, but the
  // object keeps the spelling that was asked for.
  std::unique_ptr<IQorObject> made(m->Create("cpluginstock"));
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetTemplateName(), "cpluginstock");
  EXPECT_EQ(m->Create("CNoSuchTemplate"), nullptr);
  auto* command = new cmd_system::QorCommand(made.get(), "OnInvoke_Echo");
  command->AddRef();
  qor_value::Value result;
  // The registration check comes before the object is called, so the result stays null.
  EXPECT_FALSE(ObjectManager::Invoke(made.get(), command, &result)) << "not registered";
  EXPECT_TRUE(result.IsNull());
  ASSERT_TRUE(m->AddNode(static_cast<IQorObject*>(nullptr), made.get(), "made"));
  // The same command now runs; being in the tree is all that changed.
  EXPECT_TRUE(ObjectManager::Invoke(made.get(), command, &result));
  EXPECT_STREQ(result.Str(), "echo");
  command->Release();
}

class AppNameTest : public qor_test::ScratchTest {};

TEST_F(AppNameTest, TheNameDefaultsToTheProgramAndLogsUnderItsBaseName) {
  // Must come before the first SetAppName, since the default is visible only until then.
  EXPECT_EQ(ObjectManager::GetAppName(), "core_object_test");
  // Set before the line is logged, because the log file is opened under this directory and then
  // stays open.
  setenv("QOR_EXE_DIR", dir_.c_str(), 1);
  ObjectManager::SetAppName("..\\..\\elsewhere/demo");
  // A null name is ignored and the earlier one stays.
  ObjectManager::SetAppName(nullptr);
  EXPECT_EQ(ObjectManager::GetAppName(), "..\\..\\elsewhere/demo");
  QOR_CORE_LOG(kMessage, "a line for the application's log");
  unsetenv("QOR_EXE_DIR");
  // Both kinds of separator end a directory part, so "..\..\elsewhere/demo" comes down to "demo".
  EXPECT_TRUE(Exists("log/demo.log")) << "only the base name names the file";
  EXPECT_NE(Read("log/demo.log").find("a line for the application's log"), std::string::npos);
}

}  // namespace
