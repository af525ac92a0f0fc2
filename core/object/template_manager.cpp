/*
 * Keeps pointers to registered templates in one list and answers lookups over them and their
 * method tables. Queries by template name share one path: Find takes the lock just long enough to
 * get the pointer, Entries fetches the invoke or command table, and the caller indexes or scans
 * it. The tables are read after the lock is released, which works because a pointer stays valid
 * once listed.
 */
#include "core/object/template_manager.h"

#include <cstring>

#include "core/proxy/proxy_register.h"
#include "platform/text/dbcs.h"

namespace obj_system {

namespace {

qor_base::LazySingleton<TemplateManager> g_template_manager;

// The built-in commands: one string parameter each, no handler.
const char kOneString[] = {static_cast<char>(qor_value::kString), 0};
// Kind and id are the keys that CheckAndAdjustCommand matches on. Its targets keep pointers to
// these texts, so they need static storage.
const Func_Info kBuiltinCommands[] = {
    {1, 0, kCmdUpdate, "Update", kOneString, "cmdinfo", "更新", 0, {nullptr}},
    {1, 0, kCmdSwitchStock, "SwitchStock", kOneString, "stockinfo", "切换股票", 0, {nullptr}},
    {1, 0, kCmdSwitchStyle, "SwitchStyle", kOneString, "styleinfo", "切换风格", 0, {nullptr}},
};

// Null on either side is no match, so a template or method without a name is never found by name.
bool SameName(const char* a, const char* b) { return a && b && qor_platform::GbkEqualNoCase(a, b); }

}  // namespace

TemplateManager::TemplateManager() = default;

TemplateManager* TemplateManager::GetInstance() { return g_template_manager.Get(); }

bool TemplateManager::Add(const Obj_Template_Info* templates, int count) {
  if (!templates || count <= 0) return false;
  // Held over the whole batch, so that testing a name and appending its template are one step for
  // other threads.
  qor_base::AutoLock hold(cs_);
  for (int i = 0; i < count; ++i) {
    const Obj_Template_Info* info = &templates[i];
    // Templates added earlier in the same call count too: of A, B, a, C only A and B are added,
    // and the answer is still true.
    if (Find(info)) break;
    if (info->command_table) {
      int n = 0;
      Func_Info* table = info->command_table(&n);
      // Adjusts the module's own table in place, before the template is listed, so lookups through
      // the list see the names filled in.
      CheckAndAdjustCommand(table, n);
    }
    templates_.push_back(info);
    cmd_system::ProxyRegister::GetInstance()->AddObjTemplate(info);
  }
  return true;
}

bool TemplateManager::Find(const Obj_Template_Info* info) {
  return info && FindLocked(info->name) != nullptr;
}

// The caller holds cs_, because an Add on another thread could move the vector's storage during
// the walk.
const Obj_Template_Info* TemplateManager::FindLocked(const char* name) {
  if (!name) return nullptr;
  for (auto it = templates_.rbegin(); it != templates_.rend(); ++it)
    if (SameName((*it)->name, name)) return *it;
  return nullptr;
}

const Obj_Template_Info* TemplateManager::Find(const char* name) {
  qor_base::AutoLock hold(cs_);
  return FindLocked(name);
}

int TemplateManager::GetCount() {
  qor_base::AutoLock hold(cs_);
  return static_cast<int>(templates_.size());
}

const Obj_Template_Info* TemplateManager::GetInfo(int index) {
  qor_base::AutoLock hold(cs_);
  if (index < 0 || static_cast<size_t>(index) >= templates_.size()) return nullptr;
  return templates_[static_cast<size_t>(index)];
}

// A negative count becomes 0 while the pointer may still be non-null, so callers must check the
// count as well.
const Func_Info* TemplateManager::Entries(const Obj_Template_Info* info, bool commands, int* count) {
  *count = 0;
  if (!info) return nullptr;
  Func_Info* (*getter)(int*) = commands ? info->command_table : info->invoke_table;
  if (!getter) return nullptr;
  const Func_Info* entries = getter(count);
  if (!entries || *count < 0) *count = 0;
  return entries;
}

int TemplateManager::GetFuncCount(const char* template_name) {
  int count = 0;
  Entries(Find(template_name), false, &count);
  return count;
}

int TemplateManager::GetCmdCount(const char* template_name) {
  int count = 0;
  Entries(Find(template_name), true, &count);
  return count;
}

const Func_Info* TemplateManager::GetFunc(const char* template_name, int index) {
  int count = 0;
  const Func_Info* entries = Entries(Find(template_name), false, &count);
  return entries && index >= 0 && index < count ? &entries[index] : nullptr;
}

const Func_Info* TemplateManager::GetCmd(const char* template_name, int index) {
  int count = 0;
  const Func_Info* entries = Entries(Find(template_name), true, &count);
  return entries && index >= 0 && index < count ? &entries[index] : nullptr;
}

int TemplateManager::GetIDByName(const char* template_name, const char* name) {
  int count = 0;
  const Func_Info* entries = Entries(Find(template_name), false, &count);
  for (int i = 0; entries && i < count; ++i)
    if (SameName(entries[i].name, name)) return entries[i].id;
  return 0;
}

const char* TemplateManager::GetNameByID(const char* template_name, int id) {
  int count = 0;
  const Func_Info* entries = Entries(Find(template_name), false, &count);
  for (int i = 0; entries && i < count; ++i)
    if (entries[i].id == id) return entries[i].name;
  return nullptr;
}

// Rests on the name found, so an entry with this id but a null name counts as missing.
bool TemplateManager::Find(const char* template_name, int id) {
  return GetNameByID(template_name, id) != nullptr;
}

bool TemplateManager::Find(const char* template_name, const char* name) {
  int count = 0;
  const Func_Info* entries = Entries(Find(template_name), false, &count);
  for (int i = 0; entries && i < count; ++i)
    if (SameName(entries[i].name, name)) return true;
  return false;
}

int TemplateManager::GetCmdIDByName(const char* name) {
  if (!name) return 0;
  for (const Func_Info& b : kBuiltinCommands)
    if (std::strcmp(b.name, name) == 0) return b.id;
  return 0;
}

// Overwrites the name and three texts whatever they held, and leaves the handler alone. An entry
// with id 1001 and the matching kind becomes "SwitchStock" with the parameter name "stockinfo".
void TemplateManager::CheckAndAdjustCommand(Func_Info* table, int count) {
  for (int i = 0; table && i < count; ++i) {
    for (const Func_Info& b : kBuiltinCommands) {
      if (table[i].kind != b.kind || table[i].id != b.id) continue;
      table[i].name = b.name;
      table[i].params = b.params;
      table[i].param_names = b.param_names;
      table[i].document = b.document;
    }
  }
}

}  // namespace obj_system
