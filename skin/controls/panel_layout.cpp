// Docking: one pass over the children in list order, each taking its side
// of what is left; percent sizes are of the whole inner rectangle.
#include <algorithm>
#include <cstdint>

#include "skin/controls/qor_panel.h"

namespace qor_skin {

namespace {

// Multiplies in 64 bits before dividing, so a large span cannot overflow; the result rounds
// towards zero: 50 percent of 333 is 166.
int Percent(int span, int value) { return static_cast<int>(static_cast<int64_t>(span) * value / 100); }

// Limits v to 0..span; a negative span gives 0 as well.
int Clamp(int v, int span) {
  if (std::min(v, span) < 0) return 0;
  return v >= span ? span : v;
}

}  // namespace

void QorPanel::RecalcLayout() {
  mfc::CRect inner = _GetPaintRect();
  // The border takes one pixel on each side; an empty rectangle is left alone, as deflating it
  // would make its size negative.
  if ((style_ & kStyleBorder) && inner.Width() != 0 && inner.Height() != 0) inner.DeflateRect(1, 1);
  const mfc::CRect full = inner;
  const int ox = scroll_offset_.x, oy = scroll_offset_.y;
  mfc::CRect area = inner;
  // The area moves back by the scroll offset while its far edge stays put: 0..100 scrolled by 30
  // becomes -30..100.
  area.OffsetRect(-ox, -oy);
  if (ox > 0) area.right += ox;
  if (oy > 0) area.bottom += oy;

  for (size_t i = 0; i < children_.size(); ++i) {
    QorControl* child = children_[i];
    const bool pixels = child->_GetPixelMode();
    // A pixel size is capped by what is still free, even for an undocked child, a percent size by
    // the whole inner rectangle.
    const mfc::CRect& r = pixels ? area : full;
    const int x = pixels ? child->control_x_ : Percent(r.Width(), child->control_x_);
    const int y = pixels ? child->control_y_ : Percent(r.Height(), child->control_y_);
    const int w =
        Clamp(pixels ? child->control_width_ : Percent(r.Width(), child->control_width_), r.Width());
    const int h =
        Clamp(pixels ? child->control_height_ : Percent(r.Height(), child->control_height_), r.Height());
    const bool visible = (child->style_ & kStyleVisible) != 0;
    auto place = [child, visible](int px, int py, int pw, int ph) {
      child->paint_x_ = px;
      child->paint_y_ = py;
      // A hidden child gets no size and, by the tests below, takes no room from its siblings.
      child->paint_width_ = visible ? pw : 0;
      child->paint_height_ = visible ? ph : 0;
    };
    switch (child->Dock) {
      case DockStyles::None: place(full.left + x, full.top + y, w, h); break;
      case DockStyles::Left:
        place(area.left, area.top, w, area.Height());
        // Percent widths can add up to more than is left: after two Left children of 60 percent in
        // 100 pixels, left stops at 100, not 120.
        if (visible) area.left = std::min(area.left + w, area.right);
        break;
      case DockStyles::Top:
        place(area.left, area.top, area.Width(), h);
        if (visible) area.top = std::min(area.top + h, area.bottom);
        break;
      case DockStyles::Right:
        place(area.right - w, area.top, w, area.Height());
        if (visible) area.right = std::max(area.right - w, area.left);
        break;
      case DockStyles::Bottom:
        place(area.left, area.bottom - h, area.Width(), h);
        if (visible) area.bottom = std::max(area.bottom - h, area.top);
        break;
      case DockStyles::Fill:
        place(area.left, area.top, area.Width(), area.Height());
        // Fill uses up the area, so docked children after it find nothing left.
        if (visible) {
          area.right = area.left;
          area.bottom = area.top;
        }
        break;
      default: break;
    }
    // Comes after the paint fields are set; a nested panel then lays out its own children from
    // them.
    child->OnSize();
    if (child->IsObject("QorPanel")) static_cast<QorPanel*>(child)->RecalcLayout();
  }
}

}  // namespace qor_skin
