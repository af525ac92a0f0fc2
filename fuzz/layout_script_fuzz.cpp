// Layout scripts of arbitrary bytes run against a top panel bound to a
// bare view, then the tree they built is laid out at two sizes and drawn
// on a small surface.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/object/object_manager.h"  // before the control classes: it declares __dso_handle
#include "platform/gdi/window_surface.h"
#include "platform/mfc/dc.h"
#include "skin/controls/qor_panel.h"
#include "skin/demo/bare_view_internal.h"
#include "skin/draw/memo_dc.h"
#include "skin/script/layout_script.h"

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;  // a script's lines stand alone: longer inputs find nothing new
  static qor_skin::sample::BareView view;
  const std::string text(reinterpret_cast<const char*>(data), size);
  qor_skin::QorPanel root(&view, 0);
  root.PluginRect = mfc::CRect(0, 0, 320, 200);
  qor_skin::RunLayoutScript(&root, mfc::CString(text.c_str()));
  root.PluginRect = mfc::CRect(0, 0, 7, 3);
  root.PluginRect = mfc::CRect(0, 0, 320, 200);
  mfc::CDC screen;
  screen.Attach(gdi::GetDC(nullptr));
  {
    qor_skin::CMemoDC surface(&screen, 320, 200, 0);
    root.OnDraw(&surface);
  }
  gdi::ReleaseDC(nullptr, screen.Detach());
  return 0;
}
