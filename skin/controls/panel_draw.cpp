// Drawing a panel: its region clips everything it and its children draw,
// and the region of the panel below it on the shared stack comes back when
// it is done, whatever the drawing threw.
#include <vector>

#include "platform/mfc/exception.h"
#include "skin/controls/qor_panel.h"

namespace qor_skin {

namespace {

// UI thread only, as all drawing.
std::vector<mfc::CRgn*>& ClipStack() {
  static std::vector<mfc::CRgn*> stack;
  return stack;
}

}  // namespace

void QorPanel::OnDraw(mfc::CDC* dc) {
  const mfc::CRect r = _GetPaintRect();
  auto* region = new mfc::CRgn();
  region->CreateRectRgnIndirect(&r);
  dc->SelectClipRgn(region);
  ClipStack().push_back(region);
  if (r.Width() != 0 && r.Height() != 0) {
    try {
      DrawBackground(dc);
      DrawContent(dc);
      for (size_t i = 0; i < children_.size(); ++i) children_[i]->OnDraw(dc);
      DrawBorder(dc);
    } catch (mfc::CException* e) {
      e->Delete();
    } catch (...) {
    }
  }
  ClipStack().pop_back();
  dc->SelectClipRgn(ClipStack().empty() ? nullptr : ClipStack().back());
  delete region;
}

}  // namespace qor_skin
