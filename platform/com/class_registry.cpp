/*
 * Keeps one process-wide table of classes and uses it to turn a ProgID into a class id and a class
 * id into a new object. Two maps under one mutex hold the state, class id to factory and ProgIDs,
 * and ASCII-folded ProgID to class id, so a change to one has to be matched in the other. Methods
 * ending in Locked expect that mutex to be held or, in the constructor, the object to be still
 * unshared. CoCreateInstance copies the factory out under the lock and runs it after the release.
 */
#include "platform/com/class_registry.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/xml/classes_internal.h"

namespace {

struct ComClass {
  std::vector<std::u16string> progids;  // as registered
  qor_platform::ComClassFactory factory;
};

std::u16string Folded(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

class Registry {
 public:
  static Registry& Instance() {
    static Registry* registry = new Registry();  // lives until exit: objects may outlive statics
    return *registry;
  }

  void Register(com::REFCLSID clsid, std::vector<std::u16string> progids,
                qor_platform::ComClassFactory factory) {
    std::lock_guard<std::mutex> hold(lock_);
    // Drops the ProgIDs of an earlier registration first; assigning over the class entry alone
    // would leave them pointing at this class.
    RemoveLocked(clsid);
    for (const std::u16string& p : progids) progids_[Folded(p)] = clsid;
    classes_[clsid] = ComClass{std::move(progids), std::move(factory)};
  }

  bool Remove(com::REFCLSID clsid) {
    std::lock_guard<std::mutex> hold(lock_);
    return RemoveLocked(clsid);
  }

  void Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    classes_.clear();
    progids_.clear();
    AddOwnClassesLocked();
  }

  bool Factory(com::REFCLSID clsid, qor_platform::ComClassFactory* out) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = classes_.find(clsid);
    if (it == classes_.end()) return false;
    *out = it->second.factory;
    return true;
  }

  bool Lookup(std::u16string_view progid, com::CLSID* out) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = progids_.find(Folded(progid));
    if (it == progids_.end()) return false;
    *out = it->second;
    return true;
  }

 private:
  Registry() { AddOwnClassesLocked(); }

  void AddOwnClassesLocked() {
    // The callback writes the maps directly rather than through Register: Reset already holds the
    // mutex, which is not recursive, so locking it again here could hang.
    qor_platform::RegisterXmlClasses([this](com::REFCLSID clsid, std::vector<std::u16string> progids,
                                            qor_platform::ComClassFactory factory) {
      for (const std::u16string& p : progids) progids_[Folded(p)] = clsid;
      classes_[clsid] = ComClass{std::move(progids), std::move(factory)};
    });
  }

  bool RemoveLocked(com::REFCLSID clsid) {
    auto it = classes_.find(clsid);
    if (it == classes_.end()) return false;
    // The names are read from the class entry, so they have to go before the entry itself is
    // erased.
    for (const std::u16string& p : it->second.progids) progids_.erase(Folded(p));
    classes_.erase(it);
    return true;
  }

  std::mutex lock_;
  std::map<com::CLSID, ComClass> classes_;
  std::map<std::u16string, com::CLSID> progids_;  // folded ProgID to class
};

Registry& Ready() { return Registry::Instance(); }

}  // namespace

namespace com {

HRESULT CoInitialize(void*) { return S_OK; }
HRESULT CoInitializeEx(void*, DWORD) { return S_OK; }
void CoUninitialize() {}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  qor_platform::ComClassFactory factory;
  if (!(context & CLSCTX_INPROC) || !Ready().Factory(clsid, &factory)) return REGDB_E_CLASSNOTREG;
  if (outer) return CLASS_E_NOAGGREGATION;
  // The registry lock is not held here, so a factory may itself create other registered objects.
  HRESULT hr = factory(iid, out);
  if (FAILED(hr)) *out = nullptr;
  return hr;
}

HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid) {
  if (!progid || !clsid) return E_INVALIDARG;
  if (!Ready().Lookup(progid, clsid)) {
    *clsid = GUID_NULL;
    return CO_E_CLASSSTRING;
  }
  return S_OK;
}

}  // namespace com

namespace qor_platform {

void RegisterComClass(com::REFCLSID clsid, std::initializer_list<std::u16string> progids,
                      ComClassFactory factory) {
  Ready().Register(clsid, std::vector<std::u16string>(progids), std::move(factory));
}

bool UnregisterComClass(com::REFCLSID clsid) { return Ready().Remove(clsid); }

void ResetComClasses() { Ready().Reset(); }

}  // namespace qor_platform
