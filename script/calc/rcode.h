// qor_calculate::IRCode, one entry of the compiled-code cache: what an
// engine compiled (its payload, of a kind), the source file it came from and
// that file's last-write time when it was read, and a reference count.
//
// Kinds: each engine owns one kind and registers, once at load, how its
// payload is deleted (RegisterCodeKind). The last Release deletes the entry
// and its payload through that deleter. A lookup always names the kind it
// wants (IRCodeCache::FindReferenced), so one engine never takes another's
// payload for its own even under the same key.
//
// Ownership: a new entry has reference count 0 and owns its payload from
// its construction. IRCodeCache::Add takes the cache's reference; every
// holder takes its own with AddRef (under the cache lock while the entry is
// only reached through the cache) and gives it back with Release. An entry
// that is never added is freed by AddRef then Release.
//
// Threads: AddRef and Release are atomic and may come from any thread; the
// rest is read-only once constructed. A payload deleter runs on the thread
// of the last Release, possibly under the cache lock: it must not call the
// cache.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "qor_script_export.h"

namespace qor_calculate {

// The kinds of compiled code. Numbers are stable: they say what a payload is.
enum CodeKind : int32_t {
  kCodeScriptV1 = 1,  // the first script language: a qor_script_v1::Code
  kCodeFormula = 2,   // a translated formula: its bytecode and descriptions
  kCodeScriptV2 = 3,  // the second script language: a compiled module
};
// Kinds are 1 up to this, exclusive.
constexpr int32_t kCodeKindLimit = 8;

using PayloadDeleter = void (*)(void* payload);

// Registers how payloads of a kind are deleted. True when registered, or when
// the same deleter is registered again; false for a kind out of range, a
// null deleter, or another deleter for a kind already taken. Any thread.
QOR_SCRIPT_API bool RegisterCodeKind(int32_t kind, PayloadDeleter deleter);
// Whether a kind has its deleter.
QOR_SCRIPT_API bool IsCodeKindRegistered(int32_t kind);

class QOR_SCRIPT_API IRCode {
 public:
  // A new entry with reference count 0 that owns payload. A null path stands
  // for the empty path (code compiled from a text). The last-write time is
  // read now: 0 without a path or when the file's attributes cannot be read.
  IRCode(int32_t kind, void* payload, const char* path);
  // The same with the last-write time the caller read before it read the
  // source (QueryLastWrite), so a change made while it compiled is seen.
  IRCode(int32_t kind, void* payload, const char* path, uint64_t last_write);
  IRCode(const IRCode&) = delete;
  IRCode& operator=(const IRCode&) = delete;

  // The new count.
  int32_t AddRef();
  // The new count; at 0 the entry and its payload are deleted.
  int32_t Release();

  int32_t kind() const { return kind_; }
  void* payload() const { return payload_; }
  int32_t references() const { return references_.load(std::memory_order_acquire); }
  const std::string& path() const { return path_; }
  // The file's last-write time in 100 ns steps since 1601 (a FILETIME), 0
  // when there is none.
  uint64_t last_write() const { return last_write_; }

  // False when the stored last-write time is 0; otherwise whether the file's
  // current one (0 when it cannot be read: deleted, unreadable) differs.
  bool IsModified() const;

  // The last-write time of a file as IRCode stores it; 0 for an empty path
  // or when the attributes cannot be read.
  static uint64_t QueryLastWrite(const std::string& path);

 private:
  ~IRCode();  // through Release only

  // In this order: kind, payload, reference count, path, last-write time.
  const int32_t kind_;
  void* const payload_;
  std::atomic<int32_t> references_{0};
  const std::string path_;
  const uint64_t last_write_;
};

}  // namespace qor_calculate
