// The object tree: obj_system::ObjectManager registers live objects under
// backslash-separated paths, gives each a number that is never reused, finds
// objects by path, id and template name, runs a method of a registered
// object under its lock, and reports every object added and removed to the
// command centre.
//
// A top-level object's path is its name, a child's its parent's path, "\"
// and its name; an object added without a name is named by its id. The
// process-wide manager holds the top level; one further manager per object
// with children holds them, owned by the registry. An object is registered
// once, from a successful AddNode until DelNode of it or of an ancestor; the
// registry holds no reference to it.
//
// Threads: every map and child list is guarded by one re-entrant lock,
// cs_ins_map_, held while a registered object runs a method called through
// Invoke or DoCommand (so a handler may use the tree, and other threads that
// touch the tree wait for it) and while AddNode reports the new node. The
// command-centre link never holds its own lock while it calls into the tree,
// so a method may register with the link under cs_ins_map_. Failures are
// logged on qor_core's log and reported by the result; nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/runtime/lazy_singleton.h"
#include "core/object/qor_object.h"
#include "qor_core_export.h"

namespace core_message {
struct Obj_Ins_Info;
}

namespace obj_system {

// One registration of an object: its address with the id it was registered
// under. An address alone may come to name another object, made at the same
// place once the first has left the tree; with the id it names that one
// registration only, since ids are never reused. Id 0: not registered.
struct Registration {
  IQorObject* object = nullptr;
  uint32_t id = 0;
};

class QOR_CORE_API ObjectManager {
 public:
  static ObjectManager* GetInstance();
  // Cleans the manager: its children and their descendants leave the tree
  // without a report.
  virtual ~ObjectManager();
  ObjectManager(const ObjectManager&) = delete;
  ObjectManager& operator=(const ObjectManager&) = delete;

  // The name under which this process runs; it decides which commands are
  // local. Setting it also logs the module to "<exe folder>log\<base>.log"
  // (the name's last path component). Empty until set or first read, when it
  // becomes the executable's file name. A null name is ignored.
  static void SetAppName(const char* name);
  static std::string GetAppName();
  // The name of the root when the tree is enumerated. A null path is ignored.
  void SetMgrPath(const char* path);
  std::string GetMgrPath();

  // Registers the object under the parent (the top level of this manager
  // when the parent is null or unregistered). False, logged, for a null
  // object, a path already taken and an object registered already. The id
  // counter advances on every call past the null check, also when it fails.
  bool AddNode(IQorObject* parent, IQorObject* object, const char* name);
  // The parent by path; a null or unknown path puts the object at the top.
  bool AddNode(const char* parent_path, IQorObject* object, const char* name);
  // Unregisters the object and all its descendants and reports the object's
  // removal once. An unregistered or null object is ignored.
  void DelNode(IQorObject* object);

  static IQorObject* GetInsByPath(const char* path);
  // The path text stays valid while the object stays registered; null for
  // an unregistered object.
  static const char* GetPathByIns(IQorObject* object);
  static IQorObject* GetInsByID(uint32_t id);
  // 0 for an unregistered object.
  static uint32_t GetIDByIns(IQorObject* object);
  // The object's registration now (id 0 when it has none).
  static Registration GetRegistration(IQorObject* object);
  // Whether that registration still holds: the object stays registered
  // under the same id. False for id 0.
  static bool IsRegistered(const Registration& registration);

  // A new, unregistered object of the template; null when there is none.
  IQorObject* Create(const char* template_name);

  // Children of the parent (of this manager when the parent is null),
  // directly or at any depth (descendants before the child they hang off).
  int GetSubNodesCount(IQorObject* parent, bool recursive);
  void GetSubNodes(IQorObject* parent, std::vector<IQorObject*>& out, bool recursive);
  // The index-th direct child; null when there is none.
  IQorObject* GetSubNode(IQorObject* parent, int index);
  // Under the object of that path (this manager for an empty or null path),
  // the children whose template name is template_name (every child for null
  // or "*").
  void GetSubNodes(const char* parent_path, const char* template_name, std::vector<IQorObject*>& out,
                   bool recursive);

  // The tree from start (this manager's root "ObjectManager" when null) into
  // *out, the caller's to free with DestroyAllNodeInfo; the node count with
  // the root, 0 for a null out.
  int EnumAllNodeInfo(IQorObject* start, core_message::Obj_Ins_Info** out);
  void DestroyAllNodeInfo(core_message::Obj_Ins_Info* root);

  // Calls the registered object's Invoke (giving its result) or DoCommand
  // (giving true) under the tree's lock; false for an unregistered object,
  // which is not called. The object is whatever is registered at the address
  // now: a caller that holds an object across a queue keeps its
  // Registration instead (a command does).
  static bool Invoke(IQorObject* object, IQorCommand* command, qor_value::Value* result);
  static bool DoCommand(IQorObject* object, IQorCommand* command);

 private:
  friend class qor_base::LazySingleton<ObjectManager>;
  friend struct ManagerAccess;
  ObjectManager();

  void Clean();

  std::vector<IQorObject*> children_;
  std::string path_;
};

}  // namespace obj_system
