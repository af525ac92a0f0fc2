// The component registry: the modules it holds, newest last, and their
// contracts by contract id. Module code (hooks, factories, releases) runs
// outside the registry's lock.
#include "platform/xpcom/registry.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/module.h"
#include "platform/xpcom/runtime_internal.h"

namespace {

using namespace xpcom;

// What the registry owns for one module; Stop gives back the module reference and the library
// load.
struct HeldModule {
  nsIModule* module = nullptr;  // one reference
  const ModuleRecord* record = nullptr;
  win::HMODULE library = nullptr;  // one load reference; null for a module registered directly
  qor_platform::ComponentModuleInfo info;
};

// Where a contract id leads. The pointer adds no reference of its own, so modules_ and contracts_
// must be emptied together, as Stop does.
struct Contract {
  nsCID cid;
  nsIModule* module;  // held by its HeldModule
};

class Registry {
 public:
  static Registry& Instance() {
    static Registry* registry = new Registry();  // lives until exit, as the runtime does
    return *registry;
  }

  void Start() {
    {
      // The flag goes up first because Register refuses while it is down, and the lock is dropped
      // first because Register takes it again.
      std::lock_guard<std::mutex> hold(lock_);
      running_ = true;
    }
    nsIModule* own = nullptr;
    if (NS_SUCCEEDED(qor_platform::NewGenericModule(&qor_platform::RuntimeModuleRecord(), &own))) {
      Register(own, nullptr, nullptr);
      // Register took its own reference if it accepted the module; this gives up the one from
      // NewGenericModule.
      own->Release();
    }
  }

  void Stop() {
    std::vector<HeldModule> modules;
    {
      // Both lists are emptied under the lock, so later lookups find nothing, while the hooks
      // below run unlocked and may call back into the registry.
      std::lock_guard<std::mutex> hold(lock_);
      running_ = false;
      modules.swap(modules_);
      contracts_.clear();
    }
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
      // The order matters: the hook and the module's Release may be code inside the library, so
      // the library is let go last.
      if (it->record->unload) it->record->unload();
      it->module->Release();
      if (it->library) win::FreeLibrary(it->library);
    }
  }

  bool Running() {
    std::lock_guard<std::mutex> hold(lock_);
    return running_;
  }

  // The info of a library registered before, if it was.
  bool Loaded(win::HMODULE library, qor_platform::ComponentModuleInfo* info) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const HeldModule& m : modules_) {
      // Loading a library that is already loaded yields the same handle, so comparing handles is
      // enough to recognise it.
      if (m.library == library) {
        if (info) *info = m.info;
        return true;
      }
    }
    return false;
  }

  // On success the registry adds its own module reference and takes over the caller's load of the
  // library. On failure it keeps neither, and the caller must free the library itself.
  nsresult Register(nsIModule* module, win::HMODULE library, qor_platform::ComponentModuleInfo* info) {
    if (!module) return NS_ERROR_NULL_POINTER;
    if (!Running()) return NS_ERROR_FAILURE;
    const ModuleRecord* record = module->GetRecord();
    qor_platform::RecordCounts counts;
    if (!record || !qor_platform::CountRecordEntries(*record, &counts)) return NS_ERROR_INVALID_ARG;
    HeldModule held;
    held.module = module;
    held.record = record;
    held.library = library;
    held.info.version = record->version;
    held.info.classes = counts.classes;
    held.info.categories = counts.categories;
    for (size_t i = 0; i < counts.contracts; ++i) {
      const ModuleContractEntry& c = record->contracts[i];
      bool known = false;
      // Each contract must name a class of the same record. A null class id never matches, so it
      // is refused like an unknown one, and a record with no classes can have no contracts.
      for (size_t k = 0; k < counts.classes && !known; ++k)
        known = c.cid && *record->classes[k].cid == *c.cid;
      if (!known) return NS_ERROR_INVALID_ARG;
      held.info.contract_ids.push_back(c.contract_id);
    }
    // The hook runs only after the whole record has been checked, so a malformed record is refused
    // without any of its hooks running.
    if (record->load) {
      nsresult rv = record->load();
      if (NS_FAILED(rv)) return rv;
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      // Asked again because the lock was free during the hook and Stop may have run meanwhile.
      if (running_) {
        module->AddRef();
        // Assignment replaces an existing entry, so the later one wins, also within one record. A
        // module that loses a contract this way still stays in modules_ until Stop.
        for (size_t i = 0; i < counts.contracts; ++i)
          contracts_[record->contracts[i].contract_id] = Contract{*record->contracts[i].cid, module};
        // Copied out before the move below empties held.
        if (info) *info = held.info;
        modules_.push_back(std::move(held));
        return NS_OK;
      }
    }
    if (record->unload) record->unload();  // stopped while its hook ran
    return NS_ERROR_FAILURE;
  }

  nsresult Create(const char* contract_id, nsISupports* outer, REFNSIID iid, void** result) {
    if (!result) return NS_ERROR_NULL_POINTER;
    *result = nullptr;
    if (!contract_id) return NS_ERROR_NULL_POINTER;
    nsIModule* module = nullptr;
    nsCID cid;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!running_) return NS_ERROR_FAILURE;
      auto it = contracts_.find(contract_id);
      if (it == contracts_.end()) return NS_ERROR_FACTORY_NOT_REGISTERED;
      module = it->second.module;
      cid = it->second.cid;
      // Taken under the lock, so the module object outlives the lookup even if the registry drops
      // its reference while the factory works.
      module->AddRef();
    }
    nsIFactory* factory = nullptr;
    nsresult rv = module->GetClassObject(cid, nsIFactory::kIid, reinterpret_cast<void**>(&factory));
    // A success code without a factory is turned into a failure before the pointer is used.
    if (NS_SUCCEEDED(rv) && !factory) rv = NS_ERROR_FAILURE;
    if (NS_SUCCEEDED(rv)) {
      rv = factory->CreateInstance(outer, iid, result);
      factory->Release();
      if (NS_SUCCEEDED(rv) && !*result) rv = NS_ERROR_FAILURE;
    }
    module->Release();
    // Clears whatever a failing factory may have left in the result.
    if (NS_FAILED(rv)) *result = nullptr;
    return rv;
  }

  std::vector<std::string> ContractIds() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> ids;
    for (const auto& [id, contract] : contracts_) ids.push_back(id);
    return ids;
  }

 private:
  Registry() = default;

  std::mutex lock_;
  bool running_ = false;
  std::vector<HeldModule> modules_;
  std::map<std::string, Contract> contracts_;  // byte order
};

}  // namespace

namespace qor_platform {

void StartComponentRegistry() { Registry::Instance().Start(); }
void StopComponentRegistry() { Registry::Instance().Stop(); }

nsresult LoadComponentLibrary(const std::string& path, ComponentModuleInfo* info, std::string* error) {
  Registry& registry = Registry::Instance();
  // Stores the reason if the caller wants one and passes the code through, so each failure is a
  // single return.
  auto fail = [&](nsresult rv, const std::string& why) {
    if (error) *error = why;
    return rv;
  };
  if (!registry.Running()) return fail(NS_ERROR_FAILURE, "the component runtime is not running");
  win::HMODULE library = win::LoadLibrary(path.c_str());
  if (!library) return fail(NS_ERROR_FACTORY_NOT_LOADED, "cannot load " + path + ": " + GetLoadError());
  if (registry.Loaded(library, info)) {
    // This call added a second load; dropping it leaves one per held module, which Stop frees
    // once.
    win::FreeLibrary(library);  // the registry holds its own load
    return NS_OK;
  }
  auto get_module = reinterpret_cast<NSGetModuleFunc>(win::GetProcAddress(library, kNSGetModuleName));
  if (!get_module) {
    win::FreeLibrary(library);
    return fail(NS_ERROR_FACTORY_NOT_LOADED, path + " does not export " + kNSGetModuleName);
  }
  nsIModule* module = nullptr;
  nsresult rv = get_module(nullptr, path.c_str(), &module);
  if (NS_FAILED(rv) || !module) {
    // A module handed out along with a failure code is still released, and before its library
    // goes.
    if (module) module->Release();
    win::FreeLibrary(library);
    char code[16];
    // Ten characters and the closing zero, as in 0x80004005, fit the 16 bytes.
    snprintf(code, sizeof code, "0x%08X", rv);
    return fail(NS_ERROR_FACTORY_NOT_LOADED,
                std::string(kNSGetModuleName) + " of " + path +
                    (NS_FAILED(rv) ? " failed with " + std::string(code) : " gave no module"));
  }
  rv = registry.Register(module, library, info);
  // After a refusal this drops the reference NSGetModule gave, so it must come before the library
  // is freed.
  module->Release();
  if (NS_FAILED(rv)) {
    win::FreeLibrary(library);
    char code[16];
    snprintf(code, sizeof code, "0x%08X", rv);
    return fail(rv, "the module of " + path + " was refused with " + code);
  }
  return NS_OK;
}

nsresult RegisterComponentModule(nsIModule* module, ComponentModuleInfo* info) {
  // The null library tells Stop that there is no load to free.
  return Registry::Instance().Register(module, nullptr, info);
}

nsresult CreateComponentInstance(const char* contract_id, nsISupports* outer, REFNSIID iid,
                                 void** result) {
  return Registry::Instance().Create(contract_id, outer, iid, result);
}

std::vector<std::string> RegisteredContractIds() { return Registry::Instance().ContractIds(); }

}  // namespace qor_platform
