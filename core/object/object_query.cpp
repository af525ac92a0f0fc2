// Queries of the object tree: children, descendants, and the tree record
// the command centre receives.
#include <cstring>
#include <memory>
#include <string>

#include "core/message/messages.h"
#include "core/object/object_manager.h"
#include "core/object/object_registry_internal.h"
#include "core/runtime/module_log.h"

namespace obj_system {

namespace {

bool Matches(IQorObject* object, const char* filter) {
  if (!filter || std::strcmp(filter, "*") == 0) return true;
  const char* name = object->GetTemplateName();
  return name && std::strcmp(name, filter) == 0;
}

bool Filtering(const char* filter) { return filter && std::strcmp(filter, "*") != 0; }

// Null has two causes that callers cannot tell apart: the object is not registered, or it has
// never had a child.
ObjectManager* SubOf(Registry& r, IQorObject* object) {
  auto it = r.ins_assocobjmgrs_maps.find(object);
  return it == r.ins_assocobjmgrs_maps.end() ? nullptr : it->second.sub;
}

// Appends the children (descendants first when recursive) that match; the
// number appended. Without an output only an unfiltered walk counts.
int Collect(Registry& r, ObjectManager* manager, const char* filter, std::vector<IQorObject*>* out,
            bool recursive) {
  int count = 0;
  for (IQorObject* child : ManagerAccess::Children(manager)) {
    // Descendants go in before the child itself: for a top level of A and C, with B under A, a
    // recursive call appends B, A, C and returns 3.
    if (recursive) {
      if (ObjectManager* sub = SubOf(r, child)) count += Collect(r, sub, filter, out, true);
    }
    // The filter is tested after the descent, so a child that does not match still contributes its
    // matching descendants.
    if (!Matches(child, filter)) continue;
    if (out) {
      out->push_back(child);
      ++count;
    } else if (!Filtering(filter)) {
      ++count;
    }
  }
  return count;
}

std::unique_ptr<core_message::Obj_Ins_Info> Node(uint32_t id, const char* template_name,
                                                 const std::string& path) {
  auto node = std::make_unique<core_message::Obj_Ins_Info>();
  node->ver = 1;
  node->ins_id = id;
  node->obj_name = template_name ? template_name : "";
  node->ins_name = path;
  return node;
}

int AddChildren(Registry& r, ObjectManager* manager, core_message::Obj_Ins_Info* parent) {
  int count = 0;
  for (IQorObject* child : ManagerAccess::Children(manager)) {
    auto it = r.ins_assocobjmgrs_maps.find(child);
    if (it == r.ins_assocobjmgrs_maps.end()) continue;
    auto node = Node(it->second.id, child->GetTemplateName(), it->second.path);
    ++count;
    // The subtree is filled in through node.get() before the node is moved into the parent's list,
    // after which node is empty. The count takes in all descendants but not the parent passed in.
    if (it->second.sub) count += AddChildren(r, it->second.sub, node.get());
    parent->children.push_back(std::move(node));
  }
  return count;
}

}  // namespace

int ObjectManager::GetSubNodesCount(IQorObject* parent, bool recursive) {
  Registry& r = TheRegistry();
  qor_base::AutoLock hold(r.cs_ins_map_);
  if (parent) {
    ObjectManager* sub = SubOf(r, parent);
    if (!sub) {
      // A registered parent that has never had a child ends here too, with 0 and a log entry.
      QOR_CORE_LOG(kError, "对象管理器：没有找到对象对应的管理器，获取子节点数量失败！");
      return 0;
    }
    return Collect(r, sub, nullptr, nullptr, recursive);
  }
  // For the process-wide manager the id map has one entry per object in the tree, so its size is
  // the recursive count without a walk.
  return recursive ? static_cast<int>(r.id_ins_maps_.size()) : static_cast<int>(children_.size());
}

void ObjectManager::GetSubNodes(IQorObject* parent, std::vector<IQorObject*>& out, bool recursive) {
  Registry& r = TheRegistry();
  qor_base::AutoLock hold(r.cs_ins_map_);
  ObjectManager* manager = parent ? SubOf(r, parent) : this;
  if (manager) Collect(r, manager, nullptr, &out, recursive);
}

IQorObject* ObjectManager::GetSubNode(IQorObject* parent, int index) {
  Registry& r = TheRegistry();
  qor_base::AutoLock hold(r.cs_ins_map_);
  ObjectManager* manager = parent ? SubOf(r, parent) : this;
  // Children stand in the order they were added, and removing one moves the later ones down, so an
  // index holds only while the list is unchanged.
  if (!manager || index < 0 || static_cast<size_t>(index) >= manager->children_.size()) return nullptr;
  return manager->children_[static_cast<size_t>(index)];
}

void ObjectManager::GetSubNodes(const char* parent_path, const char* template_name,
                                std::vector<IQorObject*>& out, bool recursive) {
  Registry& r = TheRegistry();
  qor_base::AutoLock hold(r.cs_ins_map_);
  ObjectManager* manager = this;
  if (parent_path && *parent_path) {
    auto it = r.path_ins_maps_.find(parent_path);
    if (it == r.path_ins_maps_.end()) {
      QOR_CORE_LOG(kError, "对象管理器：没有找到路径对应的对象，获取子节点失败！");
      return;
    }
    manager = SubOf(r, it->second);
    if (!manager) return;
  }
  Collect(r, manager, template_name, &out, recursive);
}

int ObjectManager::EnumAllNodeInfo(IQorObject* start, core_message::Obj_Ins_Info** out) {
  if (!out) return 0;
  Registry& r = TheRegistry();
  qor_base::AutoLock hold(r.cs_ins_map_);
  // This owns the half-built tree, so an exception on the way frees it and leaves *out untouched.
  std::unique_ptr<core_message::Obj_Ins_Info> root;
  ObjectManager* manager = this;
  if (start) {
    auto it = r.ins_assocobjmgrs_maps.find(start);
    const bool registered = it != r.ins_assocobjmgrs_maps.end();
    // An unregistered start still gives a single node, with id 0 and an empty path. Its template
    // name is read all the same, so it must be a live object.
    root =
        Node(registered ? it->second.id : 0, start->GetTemplateName(), registered ? it->second.path : "");
    manager = registered ? it->second.sub : nullptr;
  } else {
    root = Node(0, "ObjectManager", path_);
  }
  int count = 1;
  if (manager) count += AddChildren(r, manager, root.get());
  *out = root.release();
  return count;
}

// Each node was moved into its parent's list, so deleting the root frees the rest; a node further
// down must not be passed on its own.
void ObjectManager::DestroyAllNodeInfo(core_message::Obj_Ins_Info* root) { delete root; }

}  // namespace obj_system
