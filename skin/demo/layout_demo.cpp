// layout_demo: draws the sample view, the tree the sample layout script of
// the runtime tree builds (layouts/sample_view.layout), in the shipped
// style into a PNG. Without a view, the tree's top panel draws the list's
// cells itself. Usage: layout_demo [out.png]; prints where it wrote.
#include <cstdio>
#include <string>

#include "core/object/object_manager.h"  // before the control classes: it declares __dso_handle
#include "platform/gdi/bitmap.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/png.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/dc.h"
#include "platform/win/module.h"
#include "skin/demo/bare_view_internal.h"
#include "skin/demo/sample_view_internal.h"
#include "skin/draw/memo_dc.h"
#include "skin/list/qor_list_ctrl.h"
#include "skin/style/qor_style_mgr.h"

namespace {

using qor_skin::ControlCommands;
using qor_skin::QorControl;

// The top panel of the demo: it draws the list's cells itself, as the view
// would.
class DemoRoot : public qor_skin::QorPanel {
 public:
  DemoRoot(IQorPlugin* view, const qor_skin::sample::SampleData* data) : QorPanel(view, 0), data_(data) {}
  bool HandleControlCommand(QorControl* from, ControlCommands::EnumType cmd, win::UINT wParam,
                            int32_t lParam) override {
    if (cmd != ControlCommands::DrawCell)
      return qor_skin::QorPanel::HandleControlCommand(from, cmd, wParam, lParam);
    const qor_skin::ListCellInfo* cell =
        qor_skin::ListCellInfo::FromId(static_cast<qor_platform::HandleId>(lParam));
    mfc::CDC* dc = mfc::CDC::FromHandle(reinterpret_cast<gdi::HDC>(static_cast<uintptr_t>(wParam)));
    if (cell && dc) data_->DrawCell(dc, *cell);
    return true;
  }

 private:
  const qor_skin::sample::SampleData* data_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = qor_platform::GetExecutableDir();
  const std::string out = argc > 1 ? argv[1] : dir + "sample_view.png";
  if (qor_skin::QorStyleMgr::GetInstance()->InitStyleMgr() != 1) {
    std::fprintf(stderr, "layout_demo: the shipped style does not load\n");
    return 1;
  }
  const mfc::CString script = qor_skin::sample::ReadScript(dir + "layouts/sample_view.layout");
  if (script.IsEmpty()) {
    std::fprintf(stderr, "layout_demo: %slayouts/sample_view.layout cannot be read\n", dir.c_str());
    return 1;
  }
  qor_skin::sample::SampleData data(1000);
  qor_skin::sample::BareView view_object;
  DemoRoot root(&view_object, &data);
  root.PluginRect = mfc::CRect(0, 0, qor_skin::sample::kWidth, qor_skin::sample::kHeight);
  const qor_skin::sample::SampleView view = qor_skin::sample::BuildSampleView(&root, script, 1000);
  if (!view.list) {
    std::fprintf(stderr, "layout_demo: the script made no list\n");
    return 1;
  }
  // Compatible with the screen: a memory DC's own bitmap would be one bit deep.
  mfc::CDC screen;
  screen.Attach(gdi::GetDC(nullptr));
  qor_skin::CMemoDC surface(&screen, qor_skin::sample::kWidth, qor_skin::sample::kHeight, 0);
  root.OnDraw(&surface);
  gdi::Bitmap pixels(0, 0);
  std::string error;
  if (!qor_platform::CopyBitmapPixels(
          static_cast<gdi::HBITMAP>(surface.GetCurrentBitmap()->GetSafeHandle()), &pixels) ||
      !qor_platform::WritePngFile(pixels, out, &error)) {
    std::fprintf(stderr, "layout_demo: %s cannot be written %s\n", out.c_str(), error.c_str());
    return 1;
  }
  std::printf("layout_demo: the sample view (%d controls at the top) is in %s\n",
              static_cast<int>(root.ControlCount), out.c_str());
  return 0;
}
