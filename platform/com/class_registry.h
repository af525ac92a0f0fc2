// Object creation by class id, and the process's class registry behind it.
//
// The registry holds this layer's own classes (the XML objects of
// platform/com/msxml_ids.h), each under its class id and ProgIDs; there is no
// system registry behind it. Every class is in-process and refuses
// aggregation. No per-thread start-up is needed: CoInitialize and kin are
// accepted and do nothing. Any thread may create objects; the registry has
// its own lock.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "qor_platform_export.h"

namespace com {

// S_OK; COM needs no start-up here.
QOR_PLATFORM_API HRESULT CoInitialize(void* reserved);
QOR_PLATFORM_API HRESULT CoInitializeEx(void* reserved, DWORD model);
QOR_PLATFORM_API void CoUninitialize();

// Creates an object of the class and asks it for `iid` into *out.
// E_POINTER for a null out; REGDB_E_CLASSNOTREG for a class that is not
// registered or a context without CLSCTX_INPROC_SERVER or
// CLSCTX_INPROC_HANDLER; CLASS_E_NOAGGREGATION for an outer object;
// E_NOINTERFACE when the object lacks the interface. *out is null on failure.
QOR_PLATFORM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                                          void** out);

// The class id of a ProgID ("Msxml2.DOMDocument.6.0"), matched without regard
// to ASCII letter case; CO_E_CLASSSTRING when none is registered under it.
QOR_PLATFORM_API HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid);

}  // namespace com

namespace qor_platform {

// Makes a new object of a class and asks it for `iid`; the result follows
// QueryInterface's rules.
using ComClassFactory = std::function<com::HRESULT(com::REFIID iid, void** out)>;

// Adds a class, or replaces the one registered under that id (its old
// ProgIDs then go). `progids` are UTF-16.
QOR_PLATFORM_API void RegisterComClass(com::REFCLSID clsid, std::initializer_list<std::u16string> progids,
                                       ComClassFactory factory);
// Removes a class and its ProgIDs; false when none was registered under it.
QOR_PLATFORM_API bool UnregisterComClass(com::REFCLSID clsid);
// Puts back this layer's own classes as they were at start, removing any
// other; for tests that removed one.
QOR_PLATFORM_API void ResetComClasses();

}  // namespace qor_platform
