// Layout scripts of arbitrary bytes run against a top panel bound to a
// bare view, then the tree they built is laid out at two sizes and drawn
// on a small surface.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/client/qor_plugin.h"  // before the control classes: it declares __dso_handle
#include "platform/gdi/window_surface.h"
#include "platform/mfc/dc.h"
#include "skin/controls/qor_panel.h"
#include "skin/draw/memo_dc.h"
#include "skin/script/layout_script.h"

namespace {

class BareView : public IQorPlugin {
 public:
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    if (!out) return com::E_POINTER;
    *out = nullptr;
    if (!com::IsEqualIID(iid, com::IID_IUnknown) && !com::IsEqualIID(iid, IID_IQorPlugin)) return com::E_NOINTERFACE;
    *out = static_cast<IQorPlugin*>(this);
    return com::S_OK;
  }
  com::ULONG AddRef() override { return 1; }
  com::ULONG Release() override { return 1; }
  void Create(int, int, int, int, IQorObject*, int) override {}
  void Draw(int) override {}
  gdi::HBITMAP GetBitmap() override { return nullptr; }
  IQorObject* GetContainer() override { return nullptr; }
  void GetDefaultRect(win::RECT*) override {}
  void Reserved8(void*) override {}
  void Reserved9(void*) override {}
  void OnKey(const _DKeyEvent*) override {}
  void OnMouse(_DMouseEvent*) override {}
  void OnData(table_t**, void*) override {}
  void OnAsyncData(table_t**, void*) override {}
  void SetRect(int, int, int, int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;  // a script's lines stand alone: longer inputs find nothing new
  static BareView view;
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
