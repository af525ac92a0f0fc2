/*
 * Keeps a process-wide list of resource bytes under module, type and name, guarded by one mutex.
 * AddResource appends, FindResource searches and gives a handle, and LoadResource turns the handle
 * into a pointer to the bytes. Unloading a module only marks its entries, so searches skip them
 * while handles and pointers already given out keep working.
 */
#include "platform/win/resource.h"

#include <deque>
#include <mutex>

#include "platform/text/dbcs.h"
#include "platform/win/last_error.h"
#include "platform/win/resource_internal.h"

namespace {

// A type or name: a number, or a text.
struct Key {
  uintptr_t number = 0;
  std::string text;
  explicit Key(const char* name) {
    // The pointer's value tells the two apart: below 0x10000 it is a number and text stays empty,
    // otherwise number stays 0.
    if (win::IS_INTRESOURCE(name))
      number = reinterpret_cast<uintptr_t>(name);
    else
      text = name;
  }
  bool operator==(const Key& other) const {
    return number == other.number && qor_platform::GbkCompareNoCase(text, other.text) == 0;
  }
};

struct Entry {
  win::HMODULE module;
  Key type;
  Key name;
  std::string bytes;
  bool forgotten = false;  // its module was unloaded
};

std::mutex& Lock() {
  // Made on first use, because libraries register from static initialisers, and not destroyed at
  // exit, so late calls still find it.
  static std::mutex* m = new std::mutex;
  return *m;
}

// Entries never move or go: handles are their index + 1.
std::deque<Entry>& Entries() {
  // A deque's push_back leaves existing elements in place; a vector could move them, and with them
  // the bytes of short strings.
  static auto* entries = new std::deque<Entry>;
  return *entries;
}

// The pointer returned is used after the lock is released, which relies on entries staying put. A
// null handle is index 0 and gives null.
const Entry* EntryOf(win::HRSRC resource) {
  uintptr_t i = reinterpret_cast<uintptr_t>(resource);
  std::lock_guard<std::mutex> lock(Lock());
  return i >= 1 && i <= Entries().size() ? &Entries()[i - 1] : nullptr;
}

}  // namespace

namespace win {

HRSRC FindResource(HMODULE module, const char* name, const char* type) {
  if (!name || !type) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Key n(name), t(type);
  bool type_seen = false;
  std::lock_guard<std::mutex> lock(Lock());
  for (size_t i = 0; i < Entries().size(); ++i) {
    const Entry& e = Entries()[i];
    if (e.forgotten || e.module != module || !(e.type == t)) continue;
    // Decides which error is reported if no name matches.
    type_seen = true;
    if (e.name == n) return reinterpret_cast<HRSRC>(i + 1);
  }
  SetLastError(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

// The handle alone identifies the entry; the module is not looked at.
HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  const Entry* e = EntryOf(resource);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<char*>(e->bytes.data());
}

void* LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  const Entry* e = EntryOf(resource);
  return e ? static_cast<DWORD>(e->bytes.size()) : 0;
}

}  // namespace win

namespace qor_platform {

bool AddResource(win::HMODULE module, const char* type, const char* name, std::string bytes) {
  if (!type || !name) return false;
  Key t(type), n(name);
  std::lock_guard<std::mutex> lock(Lock());
  // Forgotten entries do not count as duplicates, so a library loaded later at the same handle can
  // register the same names.
  for (const Entry& e : Entries())
    if (!e.forgotten && e.module == module && e.type == t && e.name == n) return false;
  Entries().push_back(Entry{module, std::move(t), std::move(n), std::move(bytes)});
  return true;
}

namespace detail {

void ForgetModuleResources(win::HMODULE module) {
  std::lock_guard<std::mutex> lock(Lock());
  for (Entry& e : Entries())
    if (e.module == module) e.forgotten = true;
}

}  // namespace detail

}  // namespace qor_platform
