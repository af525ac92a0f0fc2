// Object templates, the kinds of object a module can make: a name, a making
// function and two method tables. obj_system::TemplateManager keeps them for
// the process in registration order and reports each one added to the
// command centre. Templates are static data of their modules, never copied
// or freed, and never removed.
//
// Template and method names are compared without regard to case, except by
// GetCmdIDByName. Any thread may call; the list is guarded by the manager's
// lock, which Add holds while it reports.
#pragma once

#include <cstdint>
#include <vector>

#include "base/runtime/critical_section.h"
#include "base/runtime/lazy_singleton.h"
#include "core/object/func_info.h"
#include "qor_core_export.h"

class IQorObject;

namespace obj_system {

struct Obj_Template_Info {
  int32_t version;  // 1
  const char* name;
  IQorObject* (*create)(const char* template_name);
  int32_t reserved;
  // Each gives the first entry of the table and its count in *count.
  Func_Info* (*invoke_table)(int* count);
  Func_Info* (*command_table)(int* count);
};

// The built-in commands, which templates may declare by kind and id alone.
constexpr int32_t kCmdUpdate = 1000;
constexpr int32_t kCmdSwitchStock = 1001;
constexpr int32_t kCmdSwitchStyle = 1002;

class QOR_CORE_API TemplateManager {
 public:
  static TemplateManager* GetInstance();

  // Registers the templates in order, stopping at the first whose name is
  // registered already (it and those after it are not added); the built-in
  // commands of each command table get their names and texts filled in.
  // False for a null array or a count of 0 or less, else true.
  bool Add(const Obj_Template_Info* templates, int count);

  // The most recently registered template of that name, or null.
  const Obj_Template_Info* Find(const char* name);
  int GetCount();
  const Obj_Template_Info* GetInfo(int index);
  // Entry counts and entries of a template's tables; 0 or null when the
  // template, its getter or the index is missing.
  int GetFuncCount(const char* template_name);
  int GetCmdCount(const char* template_name);
  const Func_Info* GetFunc(const char* template_name, int index);
  const Func_Info* GetCmd(const char* template_name, int index);
  // Over the invoke table: the id of a method (0 for none), the name of an
  // id (null for none), and whether the table has such a method.
  int GetIDByName(const char* template_name, const char* name);
  const char* GetNameByID(const char* template_name, int id);
  bool Find(const char* template_name, int id);
  bool Find(const char* template_name, const char* name);

  // The id of the built-in command of exactly that name, 0 for any other.
  static int GetCmdIDByName(const char* name);
  // Fills in the name and texts of every entry that matches a built-in
  // command by kind and id.
  static void CheckAndAdjustCommand(Func_Info* table, int count);

 private:
  friend class qor_base::LazySingleton<TemplateManager>;
  TemplateManager();

  // Whether a template of the same name is registered (under the lock).
  bool Find(const Obj_Template_Info* info);
  const Obj_Template_Info* FindLocked(const char* name);
  const Func_Info* Entries(const Obj_Template_Info* info, bool commands, int* count);

  qor_base::CriticalSection cs_;
  std::vector<const Obj_Template_Info*> templates_;
};

}  // namespace obj_system
