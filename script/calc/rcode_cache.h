// qor_calculate::IRCodeCache, the compiled-code cache that formulas and both
// script languages share: entries (IRCode) by key, "B:" and the source text
// for code compiled from a text, "F:" and the path for a file. The
// calculation centre holds the one cache (CalculateCenter::GetCodeCache) and
// empties it when it stops.
//
// The lock: a recursive critical section that is part of the interface.
// Find, Remove, and IRCode::IsModified on an entry found, are called with it
// held by the caller (Lock, or qor_base::AutoLock on it), so that a
// find-test-remove-add sequence of a compile driver is one step; Add,
// FindReferenced, Clear and Size take it themselves (and may be called with
// it held).
//
// Ownership: the cache holds one reference on each entry. Find returns the
// entry borrowed: it lives only while the caller holds the lock, unless the
// caller AddRefs it before it lets go. FindReferenced returns the entry with
// a reference already taken under the lock, for the caller to Release: a
// concurrent Add of the same key or a shrink cannot free it first.
//
// Size: at most kCapacity entries. An Add of a new key into a full cache
// first shrinks it to kShrunkTo entries, keeping the most recently stamped
// ones (stamped when added and on every hit, on the tick clock in ms) and,
// among equal stamps, the most used; the others are released (an entry held
// elsewhere lives on until its holder's Release).
//
// Threads: any thread, under the rules above. Payload deleters may run
// inside Add, Remove and Clear with the lock held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "base/runtime/critical_section.h"
#include "qor_script_export.h"
#include "script/calc/rcode.h"

namespace qor_calculate {

class QOR_SCRIPT_API IRCodeCache {
 public:
  static constexpr size_t kCapacity = 256;
  static constexpr size_t kShrunkTo = kCapacity * 3 / 4;

  IRCodeCache();
  // Releases every entry.
  ~IRCodeCache();
  IRCodeCache(const IRCodeCache&) = delete;
  IRCodeCache& operator=(const IRCodeCache&) = delete;

  qor_base::CriticalSection& Lock() { return lock_; }

  // Caller holds Lock(). The entry under key, of any kind, stamped and
  // counted as a hit; null when there is none.
  IRCode* Find(const std::string& key);
  // Caller holds Lock(). Removes the key and releases its entry; false when
  // there was none.
  bool Remove(const std::string& key);

  // The entry under key when it is of that kind, stamped, counted and with a
  // reference taken for the caller; null when there is none or it is of
  // another kind (a miss: not stamped).
  IRCode* FindReferenced(const std::string& key, int32_t kind);
  // Takes a reference on code and stores it under key, replacing (and
  // releasing) an entry of the same key; a new key into a full cache shrinks
  // it first. False, storing nothing, for a null code.
  bool Add(const std::string& key, IRCode* code);
  // Releases every entry.
  void Clear();
  size_t Size();

  // How often the entry under key was found (Find and FindReferenced hits
  // since it was added); -1 when there is none. For tests and diagnostics.
  int64_t Hits(const std::string& key);

 private:
  struct Slot {
    IRCode* code;
    uint64_t stamp;     // tick count (ms) of the last add or hit
    int64_t hits;       // hits since added
    uint64_t sequence;  // order of adds and hits, for equal stamps and hits
  };
  void Touch(Slot& slot, uint64_t now);
  void Shrink();

  qor_base::CriticalSection lock_;
  std::unordered_map<std::string, Slot> slots_;
  uint64_t sequence_ = 0;
};

}  // namespace qor_calculate
