// Registration in the object tree, lookups, and calls into registered
// objects.
#include "core/object/object_manager.h"

#include <string>

#include "base/fs/file_helper.h"
#include "base/log/qor_log.h"
#include "core/object/object_registry_internal.h"
#include "core/object/template_manager.h"
#include "core/proxy/proxy_register.h"
#include "core/runtime/log_helper.h"
#include "core/runtime/module_log.h"
#include "platform/text/dbcs.h"

namespace obj_system {

namespace {

qor_base::LazySingleton<ObjectManager> g_object_manager;

constexpr int kAppLogLimit = 2097152;

// The last component of a name that may hold a path, so that a log file
// named after it stays in the log folder; empty when nothing usable is left.
std::string BaseName(const std::string& name) {
  // In GBK the second byte of a character can have the value of a backslash, so a bytewise search
  // could cut a character in two. "C:\tools\app" gives "app", and "C:\tools\" gives an empty name.
  const size_t cut = qor_platform::GbkFindLastOf(name, "\\/:");
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  if (base == "." || base == "..") base.clear();
  return base;
}

}  // namespace

Registry& TheRegistry() {
  static Registry& registry = *new Registry();
  return registry;
}

// Unregisters an object and its descendants, reporting the object's removal.
void RemoveFromTree(IQorObject* object) {
  if (!object) return;
  Registry& r = TheRegistry();
  uint32_t id = 0;
  {
    qor_base::AutoLock hold(r.cs_ins_map_);
    auto it = r.ins_assocobjmgrs_maps.find(object);
    if (it == r.ins_assocobjmgrs_maps.end()) return;
    id = it->second.id;
    // The record's sub is cleared before the child manager is cleaned and deleted, so the record
    // never points to a freed manager. Descendants at any depth leave the tree here, but the
    // objects themselves are not deleted.
    if (ObjectManager* sub = it->second.sub) {
      it->second.sub = nullptr;
      ManagerAccess::Clean(sub);
      delete sub;
    }
    it = r.ins_assocobjmgrs_maps.find(object);
    if (it == r.ins_assocobjmgrs_maps.end()) return;
    std::vector<IQorObject*>& siblings = ManagerAccess::Children(it->second.owner);
    for (auto s = siblings.begin(); s != siblings.end(); ++s) {
      if (*s == object) {
        siblings.erase(s);
        break;
      }
    }
    r.path_ins_maps_.erase(it->second.path);
    r.id_ins_maps_.erase(it->second.id);
    r.ins_assocobjmgrs_maps.erase(it);
  }
  // The id was copied earlier because the record is gone by now. The block above has ended, so
  // this function's own hold of the lock is released before the report; a caller that holds the
  // lock, such as a running handler, still has it.
  cmd_system::ProxyRegister::GetInstance()->RemoveObjInsFromTreeView(id);
}

ObjectManager::ObjectManager() { TheRegistry(); }

ObjectManager::~ObjectManager() {
  // An exception that left a destructor would end the process, so whatever Clean throws stops
  // here.
  try {
    Clean();
  } catch (...) {
    qor_base::QorLog::GetInstance()->OutputA(qor_base::QorLog::kMessage, "throw exception!");
  }
}

ObjectManager* ObjectManager::GetInstance() { return g_object_manager.Get(); }

void ObjectManager::Clean() {
  Registry& r = TheRegistry();
  qor_base::AutoLock hold(r.cs_ins_map_);
  const std::vector<IQorObject*> children = children_;
  // The walk goes depth first: with A and its child A\B, cleaning the top manager drops B's
  // entries through A's sub and then A's own. Deleting the sub runs Clean once more, on a list
  // that is already empty.
  for (IQorObject* child : children) {
    auto it = r.ins_assocobjmgrs_maps.find(child);
    if (it == r.ins_assocobjmgrs_maps.end()) continue;
    if (ObjectManager* sub = it->second.sub) {
      it->second.sub = nullptr;
      sub->Clean();
      delete sub;
    }
    r.path_ins_maps_.erase(it->second.path);
    r.id_ins_maps_.erase(it->second.id);
    r.ins_assocobjmgrs_maps.erase(it);
  }
  children_.clear();
}

void ObjectManager::SetAppName(const char* name) {
  if (!name) return;
  {
    Registry& r = TheRegistry();
    qor_base::AutoLock hold(r.cs_ins_map_);
    r.app_name_ = name;
  }
  const std::string base = BaseName(name);
  if (!base.empty())
    qor_core::LogHelper::AttachFileAppender(qor_core::ModuleLog(), base.c_str(), kAppLogLimit);
  QOR_CORE_LOG(kMessage, "对象管理器：设置App名称为：%s", name);
}

std::string ObjectManager::GetAppName() {
  Registry& r = TheRegistry();
  qor_base::AutoLock hold(r.cs_ins_map_);
  // An empty name counts as not set, so the executable's name is stored for later reads. The
  // caller gets a copy made while the lock is held.
  if (r.app_name_.empty()) qor_base::FileHelper::GetExeName(r.app_name_);
  return r.app_name_;
}

void ObjectManager::SetMgrPath(const char* path) {
  if (!path) return;
  qor_base::AutoLock hold(TheRegistry().cs_ins_map_);
  path_ = path;
}

std::string ObjectManager::GetMgrPath() {
  qor_base::AutoLock hold(TheRegistry().cs_ins_map_);
  return path_;
}

bool ObjectManager::AddNode(IQorObject* parent, IQorObject* object, const char* name) {
  if (!object) {
    QOR_CORE_LOG(kError, "对象管理器：对象为空2");
    return false;
  }
  Registry& r = TheRegistry();
  qor_base::AutoLock hold(r.cs_ins_map_);
  // Counting up before use makes the first id 1 and leaves 0 free to mean not registered. The
  // number is spent even if the add fails: after id 5, a refused add takes 6 and the next object
  // gets 7.
  const uint32_t id = ++r.ins_id_count_;
  auto parent_record = parent ? r.ins_assocobjmgrs_maps.find(parent) : r.ins_assocobjmgrs_maps.end();
  const bool under_parent = parent_record != r.ins_assocobjmgrs_maps.end();
  std::string path = under_parent ? parent_record->second.path : std::string();
  if (!path.empty()) path += '\\';
  // Under "Net" the name "Tcp" gives "Net\Tcp"; with a null name and id 7 the path is "Net\7", or
  // just "7" at the top.
  path += name ? std::string(name) : std::to_string(id);
  // Both refusals come before the first change to the maps, so a failed add leaves the tree as it
  // was.
  if (r.path_ins_maps_.count(path)) {
    QOR_CORE_LOG(kError, "对象管理器：添加失败，已存在相同路径的对象2");
    return false;
  }
  if (r.ins_assocobjmgrs_maps.count(object)) {
    // One object, one place: a second registration would outlive the first's removal.
    QOR_CORE_LOG(kError, "对象管理器：添加失败，对象已在对象树中");
    return false;
  }
  ObjectManager* holder = this;
  // A parent gets its manager with the first child and keeps it until it leaves the tree itself,
  // so a parent whose children have all gone still has an empty one.
  if (under_parent) {
    if (!parent_record->second.sub) parent_record->second.sub = ManagerAccess::New();
    holder = parent_record->second.sub;
  }
  r.ins_assocobjmgrs_maps[object] = ObjectRecord{nullptr, holder, id, path};
  r.id_ins_maps_[id] = object;
  r.path_ins_maps_[path] = object;
  holder->children_.push_back(object);
  // The report comes last, so that a look-up made during it finds the complete node. An
  // unregistered parent is passed as null, matching where the object was put.
  cmd_system::ProxyRegister::GetInstance()->AddObjInsToTreeView(under_parent ? parent : nullptr, object);
  return true;
}

bool ObjectManager::AddNode(const char* parent_path, IQorObject* object, const char* name) {
  if (!object) {
    QOR_CORE_LOG(kError, "对象管理器：对象为空1");
    return false;
  }
  if (name && GetInsByPath(name)) {
    QOR_CORE_LOG(kError, "对象管理器：添加失败，已存在相同路径的对象1");
    return false;
  }
  // One hold covers finding the parent and adding beneath it, so the parent cannot leave in
  // between on another thread. The calls below take the lock again, which works because it is
  // re-entrant.
  qor_base::AutoLock hold(TheRegistry().cs_ins_map_);
  return AddNode(parent_path ? GetInsByPath(parent_path) : nullptr, object, name);
}

void ObjectManager::DelNode(IQorObject* object) { RemoveFromTree(object); }

IQorObject* ObjectManager::GetInsByPath(const char* path) {
  if (!path) return nullptr;
  Registry& r = TheRegistry();
  qor_base::AutoLock hold(r.cs_ins_map_);
  auto it = r.path_ins_maps_.find(path);
  return it == r.path_ins_maps_.end() ? nullptr : it->second;
}

const char* ObjectManager::GetPathByIns(IQorObject* object) {
  Registry& r = TheRegistry();
  qor_base::AutoLock hold(r.cs_ins_map_);
  auto it = r.ins_assocobjmgrs_maps.find(object);
  // The pointer outlasts the lock because map nodes do not move when other objects come and go.
  return it == r.ins_assocobjmgrs_maps.end() ? nullptr : it->second.path.c_str();
}

IQorObject* ObjectManager::GetInsByID(uint32_t id) {
  Registry& r = TheRegistry();
  qor_base::AutoLock hold(r.cs_ins_map_);
  auto it = r.id_ins_maps_.find(id);
  return it == r.id_ins_maps_.end() ? nullptr : it->second;
}

uint32_t ObjectManager::GetIDByIns(IQorObject* object) { return GetRegistration(object).id; }

Registration ObjectManager::GetRegistration(IQorObject* object) {
  Registry& r = TheRegistry();
  qor_base::AutoLock hold(r.cs_ins_map_);
  auto it = r.ins_assocobjmgrs_maps.find(object);
  return Registration{object, it == r.ins_assocobjmgrs_maps.end() ? 0 : it->second.id};
}

bool ObjectManager::IsRegistered(const Registration& registration) {
  if (!registration.object || registration.id == 0) return false;
  Registry& r = TheRegistry();
  qor_base::AutoLock hold(r.cs_ins_map_);
  auto it = r.ins_assocobjmgrs_maps.find(registration.object);
  // If an object registered as 4 leaves and another is registered at the same address as 9, the
  // old pair no longer holds, because 4 is not 9.
  return it != r.ins_assocobjmgrs_maps.end() && it->second.id == registration.id;
}

IQorObject* ObjectManager::Create(const char* template_name) {
  const Obj_Template_Info* info = TemplateManager::GetInstance()->Find(template_name);
  if (!info || !info->create) return nullptr;
  return info->create(template_name);
}

bool InvokeRegistered(const Registration& target, IQorCommand* command, qor_value::Value* result,
                      bool commands, Caller caller, uint32_t* refused) {
  Registry& r = TheRegistry();
  qor_base::AutoLock hold(r.cs_ins_map_);
  if (!ObjectManager::IsRegistered(target)) return false;
  IQorObject* object = target.object;
  if (caller != Caller::kInProcess) {
    const Func_Map* map = commands ? object->GetCommandMap() : object->GetInvokeMap();
    const Func_Info* entry = FindFuncEntry(map, command->GetFuncName());
    // A method name without an entry is not refused here but goes on to the object, which deals
    // with it itself. The flags are written only when the mark turns the caller away, not for an
    // unregistered target.
    if (entry && !Admits(entry->flags, caller)) {
      if (refused) *refused = entry->flags;
      return false;
    }
  }
  if (commands) {
    // True means only that the command was handed over; DoCommand returns nothing to show whether
    // it worked.
    object->DoCommand(command);
    return true;
  }
  return object->Invoke(command, result);
}

// The registration at the address when called: the caller vouches for the
// object, so the look-up and the call share one hold of the lock.
bool ObjectManager::Invoke(IQorObject* object, IQorCommand* command, qor_value::Value* result) {
  qor_base::AutoLock hold(TheRegistry().cs_ins_map_);
  return InvokeRegistered(GetRegistration(object), command, result, false, Caller::kInProcess, nullptr);
}

bool ObjectManager::DoCommand(IQorObject* object, IQorCommand* command) {
  qor_base::AutoLock hold(TheRegistry().cs_ins_map_);
  return InvokeRegistered(GetRegistration(object), command, nullptr, true, Caller::kInProcess, nullptr);
}

}  // namespace obj_system
