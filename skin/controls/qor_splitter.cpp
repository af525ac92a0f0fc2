/*
 * A press picks the sibling to size and notes the edge of it that stays put; moves during the drag
 * turn the pointer's distance from that edge into the sibling's new size, and the release ends the
 * drag. OnMouseEvent feeds these steps and drops events outside the ValidLine part of the bar. The
 * sibling is held by id and resolved again at each use.
 */
#include "skin/controls/qor_splitter.h"

#include <cstdlib>

#include "platform/win/cursor.h"
#include "skin/controls/qor_line.h"
#include "skin/controls/qor_panel.h"

namespace qor_skin {

QorSplitter::QorSplitter()
    : Vertical(this, &QorSplitter::_GetVertical, &QorSplitter::_SetVertical),
      ValidLine(this, &QorSplitter::_GetValidLine, &QorSplitter::_SetValidLine) {
  BackColor = BorderColorLT;
  PixelMode = true;
}

void QorSplitter::OnCreate() { OrientByDock(); }

bool QorSplitter::_GetVertical() { return (style_ & kStyleVertical) != 0; }
void QorSplitter::_SetVertical(bool v) { SetStyleBits(kStyleVertical, v); }
int QorSplitter::_GetValidLine() { return valid_line_; }
void QorSplitter::_SetValidLine(int n) { valid_line_ = n; }

void QorSplitter::OnDraw(mfc::CDC* dc) { FillPaintRect(this, dc); }

bool QorSplitter::OnMouseEvent(const _DMouseEvent* e) {
  const mfc::CRect r = PaintRect;
  const bool vertical = _GetVertical();
  if (valid_line_ != 0) {
    const int n = valid_line_;
    // Both ends count as inside: for a vertical bar from 10 to 110, ValidLine 20 gives 10 to 30
    // and -20 gives 90 to 110.
    const int lo = vertical ? (n > 0 ? r.top : r.bottom + n) : (n > 0 ? r.left : r.right + n);
    const int hi = vertical ? (n > 0 ? r.top + n : r.bottom) : (n > 0 ? r.left + n : r.right);
    const int at = vertical ? e->y : e->x;
    if (at < lo || at > hi) return false;
  }
  if (e->type != kMouseLeftUp) SetCursor(vertical ? win::IDC_SIZEWE : win::IDC_SIZENS);
  const mfc::CPoint p(e->x, e->y);
  if (e->type == kMouseMove) {
    OnMouseMove(p);
  } else if (e->type == kMouseLeftDown) {
    if (e->count == 2)
      SendCommand(ControlCommands::DoubleClick, 0, 0);
    else
      OnMouseLButtonDown(p);
  } else if (e->type == kMouseLeftUp) {
    OnMouseLButtonUp(p);
  }
  return true;
}

QorControl* QorSplitter::Resized() {
  QorControl* c = FromId(resized_id_);
  // A sibling that has moved to another parent counts as none, so a drag cannot size a control
  // elsewhere.
  return c && c->GetParent() == parent_ ? c : nullptr;
}

bool QorSplitter::OnMouseLButtonDown(mfc::CPoint) {
  if (!looked_up_ && parent_) {
    QorControl* found = parent_->FindNear(this, false);
    resized_id_ = found ? found->ControlId() : 0;
    looked_up_ = true;
  }
  if (QorControl* resized = Resized()) {
    const mfc::CRect r = resized->PaintRect;
    // FindNear matches the dock, so the splitter's own Dock tells which edge of the sibling is
    // fixed.
    switch (Dock) {
      case DockStyles::Left: drag_start_ = r.left; break;
      case DockStyles::Right: drag_start_ = r.right; break;
      case DockStyles::Top: drag_start_ = r.top; break;
      case DockStyles::Bottom: drag_start_ = r.bottom; break;
      default: resized_id_ = 0; break;  // no start edge: nothing to resize
    }
  }
  dragging_ = true;
  return true;
}

bool QorSplitter::OnMouseLButtonUp(mfc::CPoint) {
  dragging_ = false;
  return true;
}

bool QorSplitter::OnMouseMove(mfc::CPoint p) {
  QorControl* resized = Resized();
  if (!dragging_ || !resized || !parent_) return true;
  const bool vertical = _GetVertical();
  const mfc::CRect span_rect = parent_->PaintRect;
  const int span = vertical ? span_rect.Width() : span_rect.Height();
  int d = vertical ? p.x - drag_start_ : p.y - drag_start_;
  if (!resized->_GetPixelMode()) {
    if (span == 0) return true;
    // The distance becomes a percentage: 100 pixels of a 400-pixel span give 25. The wider type
    // keeps the product from overflowing.
    d = static_cast<int>(static_cast<long long>(d) * 100 / span);
  }
  // Right and bottom docks measure backwards: edge 300 and pointer 220 give -80, so the size is
  // 80.
  d = std::abs(d);
  resized->ControlRect = vertical ? mfc::CRect(0, 0, d, 0) : mfc::CRect(0, 0, 0, d);
  SendCommand(ControlCommands::SplitterMoved, 0, 0);
  RedrawPlugin();
  return true;
}

}  // namespace qor_skin
