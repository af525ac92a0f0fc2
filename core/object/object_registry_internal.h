// The registry behind obj_system::ObjectManager: the process-wide maps of
// the object tree and the lock that guards them and every manager's child
// list. Made on first use and never destroyed, so that objects destroyed at
// exit can still leave the tree.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/runtime/critical_section.h"
#include "core/object/caller.h"
#include "core/object/object_manager.h"

namespace obj_system {

struct ObjectRecord {
  ObjectManager* sub = nullptr;    // holds the object's children; null until the first
  ObjectManager* owner = nullptr;  // holds the object
  uint32_t id = 0;
  std::string path;
};

struct Registry {
  qor_base::CriticalSection cs_ins_map_;
  std::map<uint32_t, IQorObject*> id_ins_maps_;
  std::map<std::string, IQorObject*> path_ins_maps_;  // byte-wise order
  std::map<IQorObject*, ObjectRecord> ins_assocobjmgrs_maps;
  uint32_t ins_id_count_ = 0;
  std::string app_name_;
};

Registry& TheRegistry();

// DelNode without the process-wide manager, for objects that leave the tree
// as they are destroyed (also at exit).
void RemoveFromTree(IQorObject* object);

// The child list of a manager (under cs_ins_map_).
struct ManagerAccess {
  static std::vector<IQorObject*>& Children(ObjectManager* m) { return m->children_; }
  static ObjectManager* New() { return new ObjectManager(); }
  static void Clean(ObjectManager* m) { m->Clean(); }
};

// Invoke (or, with commands, DoCommand) under the lock on the object of the
// registration while that registration holds (an object that left the tree,
// or another registered at its address since, is not called: false), for
// the caller. A method whose mark does not admit the caller (caller.h) is
// not run: *refused (may be null) becomes the mark's flags and the result is
// false.
bool InvokeRegistered(const Registration& target, IQorCommand* command, qor_value::Value* result,
                      bool commands, Caller caller, uint32_t* refused);

}  // namespace obj_system
