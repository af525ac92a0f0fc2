// A component library's module: the record it declares, the factory that
// makes its objects, the module object that NSGetModule hands out, and the
// generic module that serves a record.
//
// A library exports
//   QOR_COMPONENT_EXPORT xpcom::nsresult NSGetModule(xpcom::nsISupports* manager,
//                                                    const char* location, xpcom::nsIModule** result);
// which makes a module (usually qor_platform::NewGenericModule over its
// static record), hands it out through `result` with one reference and
// answers NS_OK. `manager` and `location` (the library's path, GBK) are given
// by the registry and may be null.
//
// The record is static data of the library: no list is null, and each is
// closed by its end entry (a null id), and the registry reads at most kMaxModuleEntries entries
// of a list, so a list without its end entry is refused instead of overrun.
#pragma once

#include <cstdint>

#include "platform/xpcom/supports.h"
#include "qor_platform_export.h"

#define QOR_COMPONENT_EXPORT extern "C" __attribute__((visibility("default")))

namespace xpcom {

// Makes an object of a class: an outer object (aggregation) or an interface
// the object lacks is refused, and *result is null on failure.
struct QOR_PLATFORM_API nsIFactory : nsISupports {
  static constexpr nsIID kIid = {
      0x0DAB61E6, 0x3607, 0x4EDE, {0x80, 0xBC, 0xC7, 0x88, 0x55, 0x74, 0x41, 0x5A}};
  virtual nsresult CreateInstance(nsISupports* outer, REFNSIID iid, void** result) = 0;

 protected:
  ~nsIFactory() = default;
};

struct ModuleRecord;
struct ModuleClassEntry;

// A class's constructor: what a factory calls (outer object, interface id,
// result pointer), with the factory's rules.
using ConstructorFunc = nsresult (*)(nsISupports* outer, REFNSIID iid, void** result);
// Hands out a factory (one reference) for a class of the module.
using FactoryGetterFunc = nsresult (*)(const ModuleRecord& module, const ModuleClassEntry& entry,
                                       nsIFactory** result);
// Run when the registry takes the module (a failure refuses it) and when it
// lets it go.
using LoadHookFunc = nsresult (*)();
using UnloadHookFunc = void (*)();

struct ModuleClassEntry {
  const nsCID* cid;                  // null: the end entry
  bool service;                      // made once and shared; no caller here asks for services
  FactoryGetterFunc factory_getter;  // null: the module's getter, else a factory over the constructor
  ConstructorFunc constructor;
};

struct ModuleContractEntry {
  const char* contract_id;  // null: the end entry
  const nsCID* cid;
};

struct ModuleCategoryEntry {
  const char* category;  // null: the end entry
  const char* entry;
  const char* value;
};

struct ModuleRecord {
  uint32_t version;
  const ModuleClassEntry* classes;
  const ModuleContractEntry* contracts;
  const ModuleCategoryEntry* categories;
  FactoryGetterFunc factory_getter;  // for classes without their own; may be null
  LoadHookFunc load;                 // may be null
  UnloadHookFunc unload;             // may be null
};

constexpr uint32_t kMaxModuleEntries = 1024;

// The module object: the factory of each class of its record.
struct QOR_PLATFORM_API nsIModule : nsISupports {
  static constexpr nsIID kIid = {
      0x233299B5, 0x6B92, 0x401C, {0xB4, 0xFE, 0xE2, 0x91, 0xFC, 0x4E, 0xBA, 0x88}};
  // The factory of the class `cid`, as `iid` (nsIFactory); NS_ERROR_FACTORY_NOT_REGISTERED
  // for a class the record lacks.
  virtual nsresult GetClassObject(const nsCID& cid, REFNSIID iid, void** result) = 0;
  // The record the module serves; it lives as long as the library.
  virtual const ModuleRecord* GetRecord() = 0;

 protected:
  ~nsIModule() = default;
};

using NSGetModuleFunc = nsresult (*)(nsISupports* manager, const char* location, nsIModule** result);
constexpr char kNSGetModuleName[] = "NSGetModule";

}  // namespace xpcom

namespace qor_platform {

// The generic module over a static record: *result gets a new module with
// one reference. NS_ERROR_NULL_POINTER for a null record or result.
QOR_PLATFORM_API xpcom::nsresult NewGenericModule(const xpcom::ModuleRecord* record,
                                                  xpcom::nsIModule** result);

}  // namespace qor_platform
