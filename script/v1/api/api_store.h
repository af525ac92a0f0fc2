// qor_script_v1::APIStore, the process-wide store of the factories of the
// first script language's domains and built-ins, by name. Names compare
// without regard to the case of the ASCII letters (folded to lower case, the
// rest as unsigned UTF-16 units), so "Print", "print" and "PRINT" are one
// key; domains and built-ins share the key space. The first factory
// registered under a name stays. A factory is a plain function without
// arguments that returns a new object owned by the caller; each entry
// records whether it makes a domain or a built-in, so neither is ever taken
// for the other.
//
// The store is made when the library loads, with the nine factories of the
// language ("System", "Print", "Strcmp", "Strcat", "LineNum", "ColNum",
// "Size", "CompareMatrix", "MakeIndiFromText", in this order), and lives
// until the process ends. Factories are never removed. Any thread; one
// mutex guards the map.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "qor_script_export.h"

namespace qor_script_v1 {

enum class FactoryKind { kDomain, kAPI };

class QOR_SCRIPT_API APIStore {
 public:
  static APIStore* GetInstance();
  APIStore(const APIStore&) = delete;
  APIStore& operator=(const APIStore&) = delete;

  // Inserts (name, factory) unless the name is present in any case; true
  // when inserted.
  bool Registe(const std::u16string& name, void* factory, FactoryKind kind = FactoryKind::kAPI);
  // The factory under the name, or null; the second form only a factory of
  // that kind.
  void* Find(const std::u16string& name) const;
  void* Find(const std::u16string& name, FactoryKind kind) const;
  // The names in the order they were registered.
  std::vector<std::u16string> Names() const;

 private:
  struct Less {
    bool operator()(const std::u16string& a, const std::u16string& b) const;
  };
  struct Entry {
    void* factory;
    FactoryKind kind;
    size_t order;
  };

  APIStore();
  ~APIStore();
  // A new store holding the load-time factories.
  static APIStore* Make();

  std::map<std::u16string, Entry, Less> map_;
  mutable std::mutex lock_;
};

}  // namespace qor_script_v1
