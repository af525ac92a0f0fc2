// The two function tables and the three exports of a plug-in library.
//
// A browser loads the library, calls NP_GetEntryPoints with its own
// NPPluginFuncs (size set to the size it knows, the rest zero) for the
// plug-in to fill, then NP_Initialize with its NPNetscapeFuncs, which the
// plug-in keeps until NP_Shutdown. Every call in either direction is made on
// the browser's plug-in thread.
#pragma once

#include <cstdint>

#include "platform/npapi/runtime.h"
#include "platform/npapi/types.h"

namespace npapi {

// --- the plug-in's table (NPP_*), filled by NP_GetEntryPoints ---------------

using NPP_NewProcPtr = NPError (*)(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc,
                                   char* argn[], char* argv[], NPSavedData* saved);
using NPP_DestroyProcPtr = NPError (*)(NPP instance, NPSavedData** save);
using NPP_SetWindowProcPtr = NPError (*)(NPP instance, NPWindow* window);
using NPP_NewStreamProcPtr = NPError (*)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable,
                                         uint16_t* stype);
using NPP_DestroyStreamProcPtr = NPError (*)(NPP instance, NPStream* stream, NPReason reason);
using NPP_StreamAsFileProcPtr = void (*)(NPP instance, NPStream* stream, const char* fname);
using NPP_WriteReadyProcPtr = int32_t (*)(NPP instance, NPStream* stream);
using NPP_WriteProcPtr = int32_t (*)(NPP instance, NPStream* stream, int32_t offset, int32_t len,
                                     void* buffer);
using NPP_PrintProcPtr = void (*)(NPP instance, NPPrint* platformPrint);
using NPP_HandleEventProcPtr = int16_t (*)(NPP instance, NPEvent* event);
using NPP_URLNotifyProcPtr = void (*)(NPP instance, const char* url, NPReason reason, void* notifyData);
using NPP_GetValueProcPtr = NPError (*)(NPP instance, NPPVariable variable, void* value);
using NPP_SetValueProcPtr = NPError (*)(NPP instance, NPNVariable variable, void* value);

// The browser sets size; the plug-in sets version (NP_VERSION_MINOR) and
// the entries from newp to setvalue, leaving javaClass as it found it.
struct NPPluginFuncs {
  uint16_t size;
  uint16_t version;
  NPP_NewProcPtr newp;
  NPP_DestroyProcPtr destroy;
  NPP_SetWindowProcPtr setwindow;
  NPP_NewStreamProcPtr newstream;
  NPP_DestroyStreamProcPtr destroystream;
  NPP_StreamAsFileProcPtr asfile;
  NPP_WriteReadyProcPtr writeready;
  NPP_WriteProcPtr write;
  NPP_PrintProcPtr print;
  NPP_HandleEventProcPtr event;
  NPP_URLNotifyProcPtr urlnotify;
  void* javaClass;
  NPP_GetValueProcPtr getvalue;
  NPP_SetValueProcPtr setvalue;
};

// --- the browser's table (NPN_*), handed to NP_Initialize --------------------

// Memory that crosses the interface: strings of variants, identifier names,
// saved data. Null when none can be had.
using NPN_MemAllocProcPtr = void* (*)(uint32_t size);
using NPN_MemFreeProcPtr = void (*)(void* ptr);
// NPNVWindowNPObject gives the page's window object (a reference for the
// caller, an NPObject**); NPNVnetscapeWindow the browser's window (a win::HWND*).
using NPN_GetValueProcPtr = NPError (*)(NPP instance, NPNVariable variable, void* value);
// Asks for the URL; with no target the data comes to the plug-in as a stream,
// and NPP_URLNotify tells how the request ended (also when it failed).
using NPN_GetURLNotifyProcPtr = NPError (*)(NPP instance, const char* url, const char* target,
                                            void* notifyData);
using NPN_GetStringIdentifierProcPtr = NPIdentifier (*)(const NPUTF8* name);
// The identifier's name in NPN_MemAlloc'd memory that the caller frees with
// NPN_MemFree; null for an unknown identifier.
using NPN_UTF8FromIdentifierProcPtr = NPUTF8* (*)(NPIdentifier identifier);
using NPN_CreateObjectProcPtr = NPObject* (*)(NPP npp, NPClass* aClass);
using NPN_RetainObjectProcPtr = NPObject* (*)(NPObject* obj);
using NPN_ReleaseObjectProcPtr = void (*)(NPObject* obj);
// A property of an object; a result variant belongs to the caller, who gives
// it back with NPN_ReleaseVariantValue.
using NPN_GetPropertyProcPtr = bool (*)(NPP npp, NPObject* obj, NPIdentifier propertyName,
                                        NPVariant* result);
using NPN_SetPropertyProcPtr = bool (*)(NPP npp, NPObject* obj, NPIdentifier propertyName,
                                        const NPVariant* value);
// Runs script text (UTF-8) in the page of the object; the result as for NPN_GetProperty.
using NPN_EvaluateProcPtr = bool (*)(NPP npp, NPObject* obj, NPString* script, NPVariant* result);
using NPN_ReleaseVariantValueProcPtr = void (*)(NPVariant* variant);

// size and version, then the browser functions in this order. A browser
// that knows more functions appends them; a plug-in reads only the entries
// that `size` covers.
struct NPNetscapeFuncs {
  uint16_t size;
  uint16_t version;
  NPN_MemAllocProcPtr memalloc;
  NPN_MemFreeProcPtr memfree;
  NPN_GetValueProcPtr getvalue;
  NPN_GetURLNotifyProcPtr geturlnotify;
  NPN_GetStringIdentifierProcPtr getstringidentifier;
  NPN_UTF8FromIdentifierProcPtr utf8fromidentifier;
  NPN_CreateObjectProcPtr createobject;
  NPN_RetainObjectProcPtr retainobject;
  NPN_ReleaseObjectProcPtr releaseobject;
  NPN_GetPropertyProcPtr getproperty;
  NPN_SetPropertyProcPtr setproperty;
  NPN_EvaluateProcPtr evaluate;
  NPN_ReleaseVariantValueProcPtr releasevariantvalue;
};

// --- the three exports, by name (extern "C", default visibility) ------------

// Fills the table; a null table gives NPERR_INVALID_FUNCTABLE_ERROR.
using NP_GetEntryPointsFunc = NPError (*)(NPPluginFuncs* pFuncs);
// Keeps the browser's table and starts the plug-in.
using NP_InitializeFunc = NPError (*)(NPNetscapeFuncs* bFuncs);
using NP_ShutdownFunc = NPError (*)();

constexpr const char kGetEntryPointsName[] = "NP_GetEntryPoints";
constexpr const char kInitializeName[] = "NP_Initialize";
constexpr const char kShutdownName[] = "NP_Shutdown";

// The version-string value in which a plug-in library names the MIME types
// it handles, separated by "|" (platform/win/resource.h).
constexpr const char kMimeTypeValue[] = "MIMEType";

}  // namespace npapi
