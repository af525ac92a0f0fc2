/*
 * Maps keys to reference-counted code entries and drops the least recently used ones when full.
 * Lookups and adds stamp a slot through Touch, and Shrink ranks slots by those stamps. The map,
 * the stamps and the sequence counter are guarded by one lock, which Touch and Shrink expect to be
 * held already.
 */
#include "script/calc/rcode_cache.h"

#include <algorithm>
#include <vector>

#include "platform/win/clock.h"

namespace qor_calculate {

IRCodeCache::IRCodeCache() = default;

IRCodeCache::~IRCodeCache() { Clear(); }

void IRCodeCache::Touch(Slot& slot, uint64_t now) {
  slot.stamp = now;
  slot.sequence = ++sequence_;
}

IRCode* IRCodeCache::Find(const std::string& key) {
  const uint64_t now = win::GetTickCount64();  // read before the lock: held shorter
  qor_base::AutoLock hold(lock_);
  auto it = slots_.find(key);
  if (it == slots_.end()) return nullptr;
  Touch(it->second, now);
  ++it->second.hits;
  return it->second.code;
}

IRCode* IRCodeCache::FindReferenced(const std::string& key, int32_t kind) {
  const uint64_t now = win::GetTickCount64();
  qor_base::AutoLock hold(lock_);
  auto it = slots_.find(key);
  if (it == slots_.end() || it->second.code->kind() != kind) return nullptr;
  Touch(it->second, now);
  ++it->second.hits;
  // Taken before the lock is let go; otherwise another thread's Remove could free the entry before
  // the caller holds it.
  it->second.code->AddRef();
  return it->second.code;
}

bool IRCodeCache::Remove(const std::string& key) {
  qor_base::AutoLock hold(lock_);
  auto it = slots_.find(key);
  if (it == slots_.end()) return false;
  IRCode* code = it->second.code;
  slots_.erase(it);
  code->Release();
  return true;
}

bool IRCodeCache::Add(const std::string& key, IRCode* code) {
  if (!code) return false;
  const uint64_t now = win::GetTickCount64();
  qor_base::AutoLock hold(lock_);
  // Referenced before the old entry is released: adding the same entry again under its key goes
  // from 1 to 2 and back to 1, not through 0 and deletion.
  code->AddRef();
  auto it = slots_.find(key);
  if (it != slots_.end()) {
    IRCode* old = it->second.code;
    it->second = Slot{code, 0, 0, 0};
    Touch(it->second, now);
    old->Release();
    return true;
  }
  // Only a new key gets here: at 256 entries the shrink leaves 192, and the new one makes 193.
  if (slots_.size() >= kCapacity) Shrink();
  Slot slot{code, 0, 0, 0};
  Touch(slot, now);
  slots_.emplace(key, slot);
  return true;
}

void IRCodeCache::Shrink() {
  using Entry = std::unordered_map<std::string, Slot>::iterator;
  std::vector<Entry> entries;
  entries.reserve(slots_.size());
  for (auto it = slots_.begin(); it != slots_.end(); ++it) entries.push_back(it);
  // The best first: the latest stamp, then the most hits, then the latest touch.
  auto better = [](const Entry& a, const Entry& b) {
    const Slot& x = a->second;
    const Slot& y = b->second;
    if (x.stamp != y.stamp) return x.stamp > y.stamp;
    if (x.hits != y.hits) return x.hits > y.hits;
    return x.sequence > y.sequence;
  };
  if (entries.size() <= kShrunkTo) return;
  // Only the split matters, not the order within each part, so a full sort is not needed.
  std::nth_element(entries.begin(), entries.begin() + kShrunkTo, entries.end(), better);
  std::vector<IRCode*> dropped;
  for (auto e = entries.begin() + kShrunkTo; e != entries.end(); ++e) {
    dropped.push_back((*e)->second.code);
    // Erasing from an unordered_map invalidates only the erased iterator, so those still in
    // entries stay usable.
    slots_.erase(*e);
  }
  for (IRCode* code : dropped) code->Release();
}

void IRCodeCache::Clear() {
  std::vector<IRCode*> dropped;
  qor_base::AutoLock hold(lock_);
  for (auto& slot : slots_) dropped.push_back(slot.second.code);
  slots_.clear();
  // Released after the map is emptied, so no slot points to a deleted entry while payload deleters
  // run.
  for (IRCode* code : dropped) code->Release();
}

size_t IRCodeCache::Size() {
  qor_base::AutoLock hold(lock_);
  return slots_.size();
}

int64_t IRCodeCache::Hits(const std::string& key) {
  qor_base::AutoLock hold(lock_);
  auto it = slots_.find(key);
  return it == slots_.end() ? -1 : it->second.hits;
}

}  // namespace qor_calculate
