// The id registry: which proxy, group and request ids are alive, and in
// which proxy each group and request lives. Callback delivery asks it before
// every callback, so releasing an id is how a cancel, a destroy or the end of
// a request stops further callbacks.
//
// The ids form one tree: the root proxy at the top, a sub proxy under its
// parent proxy, a group or a request under the proxy it was sent to. Any
// thread may call. Every change takes the registry's own lock; a check
// answers from a lock-free slot when it can (see slots_), which the changes
// keep true under the lock, so a check that follows a removal on any thread
// sees it. The lock is never held while a caller's code runs. Lock order:
// the callback lock (callback delivery) before this one; nothing here takes
// another lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory_resource>
#include <mutex>

#include "feedhub/util/dm_tree_internal.h"
#include "feedhub/util/node_pool_internal.h"
#include "platform/win/critical_section.h"

namespace feedhub {

enum IdKind : int32_t {
  ID_KIND_PROXY = 0,
  ID_KIND_GROUP = 1,
  ID_KIND_REQUEST = 2,
};

// One registered id, a node of the id tree.
class CIDItem : public datamodule_util::CDMTree {
 public:
  CIDItem(int32_t id, int32_t kind) : id_(id), kind_(kind) {}
  int32_t id() const { return id_; }
  int32_t kind() const { return kind_; }

 private:
  int32_t id_;
  int32_t kind_;
};

// Aligned to whole cache lines: the kernel thread registers ids while a
// callback thread releases them, and nothing else (the instance's guard)
// should share the lines they pass between them.
class alignas(64) CIDRegistry {
 public:
  // The process-wide registry, made empty before first use.
  static CIDRegistry& GetInstance();

  // The lock spins a moment before it sleeps: it is held for a few map
  // steps, and a callback thread releasing an id often meets the kernel
  // thread registering the next.
  CIDRegistry() { qor_platform::SpinBeforeSleeping(lock_); }
  // Releases the whole tree.
  ~CIDRegistry();
  CIDRegistry(const CIDRegistry&) = delete;
  CIDRegistry& operator=(const CIDRegistry&) = delete;

  // A proxy item as the root; false while a root exists.
  bool AddRoot(int32_t id);
  // An item of the kind as the last child of the proxy `parent_id`; false
  // when that proxy is not registered or the kind is unknown. An item of the
  // same id and kind already registered is released first, with what it
  // holds, so no stale item can later take the new one's entry with it.
  bool Add(int32_t id, int32_t kind, int32_t parent_id);
  // The whole tree; false without a root.
  bool RemoveRoot();
  // The item and everything under it; false when the id is not registered.
  // Removing the root item clears the root.
  bool Remove(int32_t id, int32_t kind);
  // Every group and request under the proxy, those under its sub proxies
  // included; the proxies stay. False when the proxy is not registered.
  bool RemoveRequestsAndGroups(int32_t proxy_id);
  bool IsRegistered(int32_t id, int32_t kind) const;

 private:
  static constexpr uint32_t kMaskProxy = 1;
  static constexpr uint32_t kMaskGroup = 2;
  static constexpr uint32_t kMaskRequest = 4;
  static constexpr uint32_t kMaskAll = 7;

  // Each item lives in its map's node, one block per id, taken from the
  // registry's own pool: the node a callback thread releases is the next
  // one the kernel thread registers, without a trip through either
  // thread's heap.
  using IdMap = std::pmr::map<int32_t, CIDItem>;

  IdMap* MapOf(int32_t kind);
  // Children first, in sibling order; then the item itself when its kind is
  // in the mask. Lock held.
  void Release(CIDItem* item, uint32_t mask);

  // A lock-free answer for most look-ups: slot SlotOf(id, kind) holds the
  // key of the registered item that took it first, or 0. Written under the
  // lock as the maps change; a key found there is registered, anything else
  // asks the maps. The slots sit apart from the lock and the map nodes, so a
  // callback thread's check reads one line the registering thread wrote.
  static constexpr size_t kSlots = 1024;
  static uint64_t KeyOf(int32_t id, int32_t kind) {
    return (uint64_t{static_cast<uint32_t>(kind) + 1} << 32) | static_cast<uint32_t>(id);
  }
  static size_t SlotOf(int32_t id, int32_t kind) {
    return (static_cast<uint32_t>(id) * 3u + static_cast<uint32_t>(kind)) % kSlots;
  }
  // Lock held.
  void Registered(const CIDItem& item);
  void Unregistered(const CIDItem& item);

  alignas(64) std::atomic<uint64_t> slots_[kSlots] = {};

  alignas(64) mutable std::mutex lock_;  // guards everything below
  // Keeps what the maps release for their next nodes; made before them and
  // gone after them.
  datamodule_util::NodePool nodes_;
  CIDItem* root_ = nullptr;
  IdMap maps_[3] = {IdMap(&nodes_), IdMap(&nodes_), IdMap(&nodes_)};
};

}  // namespace feedhub
