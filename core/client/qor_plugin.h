// IQorPlugin, the interface every view of the plug-in module implements.
// qor_core's data-proxy client asks a requesting object for it with
// QueryInterface (interface id obj_system::QorInterfaceId(0x0C)) and hands
// it each delivered response through OnAsyncData or OnData; the browser
// host drives the rest. An object without it receives no data.
//
// Slots after IUnknown's three, in order: Create, Draw, GetBitmap,
// GetContainer, GetDefaultRect, Reserved8, Reserved9, OnKey, OnMouse, OnData
// (slot 12), OnAsyncData (slot 13), SetRect.
//
// Threads: every operation is called on the UI thread (the thread that runs
// feedhub's callbacks in the browser host).
#pragma once

#include "base/table/table.h"
#include "core/object/qor_object.h"
#include "platform/gdi/gdi_types.h"
#include "platform/win/window_types.h"
#include "qor_core_export.h"

// The input records that views pass on to their panels; defined by the skin.
struct _DKeyEvent;
struct _DMouseEvent;

inline constexpr com::IID IID_IQorPlugin = obj_system::QorInterfaceId(0x0C);

class QOR_CORE_API IQorPlugin : public com::IUnknown {
 public:
  static constexpr const com::IID& kIid = IID_IQorPlugin;

  // Called once by the host, with a zero rectangle, the container and 0.
  virtual void Create(int left, int top, int right, int bottom, IQorObject* container, int reserved) = 0;
  // Paints the whole view into its bitmap; the host passes 0.
  virtual void Draw(int reserved) = 0;
  // The view's bitmap, which it keeps; null before it has one.
  virtual gdi::HBITMAP GetBitmap() = 0;
  // The container given to Create (no reference added); null before it.
  virtual IQorObject* GetContainer() = 0;
  virtual void GetDefaultRect(win::RECT* rect) = 0;
  virtual void Reserved8(void* reserved) = 0;
  virtual void Reserved9(void* reserved) = 0;
  virtual void OnKey(const _DKeyEvent* event) = 0;
  virtual void OnMouse(_DMouseEvent* event) = 0;
  // A later response of a request or group: *table is the response's table,
  // borrowed for the call; the view takes it over by setting *table to null.
  // user is the value given with the request.
  virtual void OnData(table_t** table, void* user) = 0;
  // The first response of a request (response number 0 or 1), the same way.
  virtual void OnAsyncData(table_t** table, void* user) = 0;
  // The view's rectangle in its container; the host calls it before every paint.
  virtual void SetRect(int left, int top, int right, int bottom) = 0;

 protected:
  ~IQorPlugin() = default;
};
