// The process-wide component registry: modules loaded from component
// libraries (or registered directly), their classes made by contract id.
//
// It is keyed by contract id and lives beside COM's class registry
// (platform/com/class_registry.h, keyed by class id and ProgID); the two
// share no entries. It exists while the component runtime runs
// (platform/xpcom/main_thread.h): starting the runtime registers the
// runtime's own classes (the variant), stopping it lets every module go.
// Before the start and after the stop every function here answers
// NS_ERROR_FAILURE.
//
// Any thread may create objects; the registry has its own lock, which it
// never holds while a module's code runs. Loading and registering are for
// the embedder, on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/xpcom/module.h"
#include "qor_platform_export.h"

namespace qor_platform {

struct ComponentModuleInfo {
  uint32_t version = 0;                   // the record's
  std::vector<std::string> contract_ids;  // the record's, in its order
  size_t classes = 0;
  size_t categories = 0;
};

// Loads a component library (a GBK path, as win::LoadLibrary takes it),
// asks its NSGetModule for the module and registers that. A library loaded
// before is not asked again: NS_OK with its module's info.
// NS_ERROR_FACTORY_NOT_LOADED when the library cannot be loaded, lacks
// NSGetModule, or NSGetModule fails or gives no module (the library is let
// go again); otherwise what registering answers. *error (may be null) gets
// the reason of a failure, in GBK. The library stays loaded until the runtime stops.
QOR_PLATFORM_API xpcom::nsresult LoadComponentLibrary(const std::string& path, ComponentModuleInfo* info,
                                                      std::string* error);

// Registers a module: the record is read (NS_ERROR_INVALID_ARG for a list
// without its end entry within kMaxModuleEntries, or a contract of a class
// the record lacks), its load hook runs (its failure refuses the module),
// then its contracts are registered; a contract registered before is taken
// over by the newer module. The registry holds a reference to the module
// until the runtime stops. `info` may be null.
QOR_PLATFORM_API xpcom::nsresult RegisterComponentModule(xpcom::nsIModule* module,
                                                         ComponentModuleInfo* info);

// Makes an object of the class registered under `contract_id` and asks it for
// `iid` into *result (null on failure). NS_ERROR_NULL_POINTER for a null
// contract id or result; NS_ERROR_FACTORY_NOT_REGISTERED for an unknown
// contract; otherwise the factory's answer (NS_ERROR_NO_AGGREGATION,
// NS_NOINTERFACE, NS_ERROR_OUT_OF_MEMORY ...). A factory that answers success
// without an object gives NS_ERROR_FAILURE.
QOR_PLATFORM_API xpcom::nsresult CreateComponentInstance(const char* contract_id,
                                                         xpcom::nsISupports* outer, xpcom::REFNSIID iid,
                                                         void** result);

template <typename Interface>
xpcom::nsresult CreateComponentInstance(const char* contract_id, Interface** result) {
  return CreateComponentInstance(contract_id, nullptr, Interface::kIid, reinterpret_cast<void**>(result));
}

// The contract ids registered now, in byte order; empty when not running.
QOR_PLATFORM_API std::vector<std::string> RegisteredContractIds();

}  // namespace qor_platform
