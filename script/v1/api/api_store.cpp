/*
 * Maps names to factories in one process-wide store guarded by a mutex. Make passes the new store
 * to the registrations by reference, because calling GetInstance from there would re-enter the
 * static's unfinished initialisation.
 */
#include "script/v1/api/api_store.h"

#include "script/v1/api/load_registrations_internal.h"

namespace qor_script_v1 {

namespace {

char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Made while the library loads, before any second thread can reach it.
const bool g_made = (APIStore::GetInstance(), true);

}  // namespace

bool APIStore::Less::operator()(const std::u16string& a, const std::u16string& b) const {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = Fold(a[i]);
    const char16_t y = Fold(b[i]);
    if (x != y) return x < y;
  }
  // When the shared part matches, the shorter name sorts first. "Print" and "print" are then less
  // in neither direction, which makes them one key.
  return a.size() < b.size();
}

APIStore* APIStore::Make() {
  auto* store = new APIStore;
  RegisterLoadTimeFactories(*store);
  return store;
}

APIStore* APIStore::GetInstance() {
  // Never destroyed: a late worker may still compile while the process ends.
  static APIStore* const store = Make();
  return store;
}

APIStore::APIStore() = default;
APIStore::~APIStore() = default;

bool APIStore::Registe(const std::u16string& name, void* factory, FactoryKind kind) {
  if (!factory) return false;
  std::lock_guard<std::mutex> hold(lock_);
  // The size is read before the insertion, so the first entry gets order 0. A refused duplicate
  // leaves the size unchanged and the orders run without gaps.
  return map_.emplace(name, Entry{factory, kind, map_.size()}).second;
}

void* APIStore::Find(const std::u16string& name) const {
  std::lock_guard<std::mutex> hold(lock_);
  const auto it = map_.find(name);
  return it == map_.end() ? nullptr : it->second.factory;
}

void* APIStore::Find(const std::u16string& name, FactoryKind kind) const {
  std::lock_guard<std::mutex> hold(lock_);
  const auto it = map_.find(name);
  return it == map_.end() || it->second.kind != kind ? nullptr : it->second.factory;
}

std::vector<std::u16string> APIStore::Names() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::u16string> names(map_.size());
  // The gapless orders make each index valid and fill every slot.
  for (const auto& entry : map_) names[entry.second.order] = entry.first;
  return names;
}

}  // namespace qor_script_v1
