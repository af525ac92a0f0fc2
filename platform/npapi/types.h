// The plug-in interface between a browser and a plug-in library: result
// codes, instance handles, windows, streams and the variables the two sides
// ask each other for. Our own declarations, in npapi::, for the browser
// plug-in host and the browser simulator; both sides run in one process on
// the browser's plug-in thread.
//
// Texts crossing the interface are UTF-8 (attributes, URLs, identifiers,
// script), except file names, which are system names (GBK).
#pragma once

#include <cstdint>

#include "platform/win/window_types.h"

namespace npapi {

// The interface version a plug-in reports in its table and the browser in its own.
constexpr uint16_t NP_VERSION_MINOR = 27;

using NPError = int16_t;
constexpr NPError NPERR_NO_ERROR = 0;
constexpr NPError NPERR_GENERIC_ERROR = 1;
constexpr NPError NPERR_INVALID_INSTANCE_ERROR = 2;
constexpr NPError NPERR_INVALID_FUNCTABLE_ERROR = 3;
constexpr NPError NPERR_MODULE_LOAD_FAILED_ERROR = 4;
constexpr NPError NPERR_OUT_OF_MEMORY_ERROR = 5;
constexpr NPError NPERR_INVALID_PARAM = 9;

// Why a stream or a URL request ended.
using NPReason = int16_t;
constexpr NPReason NPRES_DONE = 0;
constexpr NPReason NPRES_NETWORK_ERR = 1;
constexpr NPReason NPRES_USER_BREAK = 2;

using NPBool = unsigned char;
using NPMIMEType = char*;

// One embedding on a page. pdata is the plug-in's (its instance object),
// ndata the browser's; neither side touches the other's.
struct NPP_t {
  void* pdata;
  void* ndata;
};
using NPP = NPP_t*;

// How an embedding is shown: inside a page, or as the whole page.
constexpr uint16_t NP_EMBED = 1;
constexpr uint16_t NP_FULL = 2;

// Data a plug-in leaves for a later instance of the same page; its bytes
// and the record itself come from NPN_MemAlloc.
struct NPSavedData {
  int32_t len;
  void* buf;
};

struct NPRect {
  uint16_t top;
  uint16_t left;
  uint16_t bottom;
  uint16_t right;
};

enum NPWindowType { NPWindowTypeWindow = 1, NPWindowTypeDrawable = 2 };

// The window the browser gives an embedding: a platform window handle (a
// handle-table id, never dereferenced), its place on the page and its size.
// The record belongs to the browser and stays valid until the instance is
// destroyed; the browser updates it before each NPP_SetWindow.
struct NPWindow {
  win::HWND window;
  int32_t x;
  int32_t y;
  uint32_t width;
  uint32_t height;
  NPRect clipRect;
  NPWindowType type;
};

// A download the browser hands a plug-in. Everything but pdata belongs to
// the browser and lives until NPP_DestroyStream returns: the URL (UTF-8),
// the length in bytes (0 when unknown), the last change (seconds since 1970,
// 0 when unknown), the notify data the request carried and the response
// headers (lines ended with "\n", or null).
struct NPStream {
  void* pdata;
  void* ndata;
  const char* url;
  uint32_t end;
  uint32_t lastmodified;
  void* notifyData;
  const char* headers;
};

// How a plug-in takes a stream (NPP_NewStream's stream type).
constexpr uint16_t NP_NORMAL = 1;
constexpr uint16_t NP_SEEK = 2;
constexpr uint16_t NP_ASFILE = 3;
constexpr uint16_t NP_ASFILEONLY = 4;

// What the browser asks a plug-in for (NPP_GetValue).
enum NPPVariable {
  NPPVpluginNameString = 1,
  NPPVpluginDescriptionString = 2,
  NPPVpluginScriptableNPObject = 15,
};

// What a plug-in asks the browser for (NPN_GetValue).
enum NPNVariable {
  NPNVnetscapeWindow = 3,
  NPNVWindowNPObject = 15,
};

// Printing and platform events are never used: the records stay opaque.
struct NPPrint;
using NPEvent = void;

}  // namespace npapi
