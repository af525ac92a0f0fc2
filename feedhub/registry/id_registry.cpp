/*
 * Live ids are tree nodes stored inside per-kind maps, so one object is reached both by key and by
 * its links. An addition creates the map entry, links it unless it is the root, then calls
 * Registered to offer it a slot. Removals end in Release, which follows the links and drops the
 * slot and map entry together. Look-ups try the slot first and take the lock only without a match.
 */
#include "feedhub/registry/id_registry_internal.h"

#include <new>

namespace feedhub {

using datamodule_util::CDMTree;

CIDRegistry& CIDRegistry::GetInstance() {
  static CIDRegistry registry;
  return registry;
}

CIDRegistry::~CIDRegistry() {
  std::lock_guard<std::mutex> hold(lock_);
  if (root_) Release(root_, kMaskAll);
  root_ = nullptr;
  // Items left outside the root's tree (none in normal use) go too.
  for (auto& map : maps_) {
    while (!map.empty()) Release(&map.begin()->second, kMaskAll);
  }
}

CIDRegistry::IdMap* CIDRegistry::MapOf(int32_t kind) {
  if (kind < ID_KIND_PROXY || kind > ID_KIND_REQUEST) return nullptr;
  return &maps_[kind];
}

bool CIDRegistry::AddRoot(int32_t id) {
  std::lock_guard<std::mutex> hold(lock_);
  if (root_) return false;
  auto found = maps_[ID_KIND_PROXY].find(id);
  // try_emplace leaves an existing entry as it is, so an old proxy with this id must go first or
  // the root would keep its links and children.
  if (found != maps_[ID_KIND_PROXY].end()) Release(&found->second, kMaskAll);
  root_ = &maps_[ID_KIND_PROXY].try_emplace(id, id, ID_KIND_PROXY).first->second;
  Registered(*root_);
  return true;
}

bool CIDRegistry::Add(int32_t id, int32_t kind, int32_t parent_id) {
  std::lock_guard<std::mutex> hold(lock_);
  IdMap* map = MapOf(kind);
  if (!map) return false;
  auto parent = maps_[ID_KIND_PROXY].find(parent_id);
  if (parent == maps_[ID_KIND_PROXY].end()) return false;
  auto old = map->find(id);
  if (old != map->end()) {
    // A proxy cannot be re-added under itself or its own subtree.
    for (CDMTree* up = &parent->second; up; up = up->parent())
      if (up == &old->second) return false;
    if (&old->second == root_) root_ = nullptr;
    // `parent` stays valid: the walk above ruled out that it lies in the released subtree, and
    // erasing from a std::map invalidates only the erased entries.
    Release(&old->second, kMaskAll);
  }
  CIDItem* item = &map->try_emplace(id, id, kind).first->second;
  CDMTree::AppendChild(&parent->second, item);
  Registered(*item);
  return true;
}

bool CIDRegistry::RemoveRoot() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!root_) return false;
  Release(root_, kMaskAll);
  root_ = nullptr;
  return true;
}

bool CIDRegistry::Remove(int32_t id, int32_t kind) {
  std::lock_guard<std::mutex> hold(lock_);
  IdMap* map = MapOf(kind);
  if (!map) return false;
  auto found = map->find(id);
  if (found == map->end()) return false;
  CIDItem* item = &found->second;
  // Release frees the node, and a root_ left set would dangle and make AddRoot refuse.
  if (item == root_) root_ = nullptr;
  Release(item, kMaskAll);
  return true;
}

bool CIDRegistry::RemoveRequestsAndGroups(int32_t proxy_id) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = maps_[ID_KIND_PROXY].find(proxy_id);
  if (found == maps_[ID_KIND_PROXY].end()) return false;
  for (CDMTree* child = found->second.first_child(); child;) {
    CDMTree* next = child->next_sibling();
    Release(static_cast<CIDItem*>(child), kMaskGroup | kMaskRequest);
    child = next;
  }
  return true;
}

bool CIDRegistry::IsRegistered(int32_t id, int32_t kind) const {
  if (kind < ID_KIND_PROXY || kind > ID_KIND_REQUEST) return false;
  if (slots_[SlotOf(id, kind)].load() == KeyOf(id, kind)) return true;
  std::lock_guard<std::mutex> hold(lock_);
  auto found = maps_[kind].find(id);
  return found != maps_[kind].end();
}

void CIDRegistry::Release(CIDItem* item, uint32_t mask) {
  for (CDMTree* child = item->first_child(); child;) {
    CDMTree* next = child->next_sibling();
    Release(static_cast<CIDItem*>(child), mask);
    child = next;
  }
  // Kind k is bit k: a request (2) tests bit 4. With group and request bits (6), a proxy tests 1
  // and stays, its children already handled.
  if ((mask & (1u << item->kind())) == 0) return;
  // A proxy item kept by the mask keeps the children the mask kept; they
  // would be let go as roots, so a released item never has any here.
  item->Unlink();
  auto& map = maps_[item->kind()];
  auto found = map.find(item->id());
  if (found != map.end() && &found->second == item) {
    // Must precede the erase, which destroys `item`.
    Unregistered(*item);
    map.erase(found);
  }
}

void CIDRegistry::Registered(const CIDItem& item) {
  std::atomic<uint64_t>& slot = slots_[SlotOf(item.id(), item.kind())];
  // First come keeps the slot: requests 5 and 1029 both map to 17, so the later one is answered
  // from the maps, even after the first leaves.
  if (slot.load(std::memory_order_relaxed) == 0) slot.store(KeyOf(item.id(), item.kind()));
}

void CIDRegistry::Unregistered(const CIDItem& item) {
  std::atomic<uint64_t>& slot = slots_[SlotOf(item.id(), item.kind())];
  if (slot.load(std::memory_order_relaxed) == KeyOf(item.id(), item.kind())) slot.store(0);
}

}  // namespace feedhub
