// Mouse routing: the top panel of a view drops repeated moves, serves the
// captured control, activates the view, hands the mouse to splitters and
// ends hovering; every panel then offers the event to the children under it.
#include "platform/win/cursor.h"
#include "platform/win/input.h"
#include "skin/controls/qor_panel.h"
#include "skin/controls/qor_splitter.h"

namespace qor_skin {

namespace {

// A splitter of at most 4 pixels catches the mouse 2 - (w - 1) / 2 pixels
// further on each side.
mfc::CRect Catchment(QorControl* s) {
  mfc::CRect r = s->PaintRect;
  if (s->Dock == DockStyles::Left || s->Dock == DockStyles::Right) {
    const int w = r.Width();
    // A splitter 1 pixel wide grows by 2 on each side and catches over 5 pixels; one of 4 grows by
    // 1 and catches over 6.
    if (w <= 4) r.InflateRect(2 - (w - 1) / 2, 0);
  } else if (s->Dock == DockStyles::Top || s->Dock == DockStyles::Bottom) {
    const int h = r.Height();
    if (h <= 4) r.InflateRect(0, 2 - (h - 1) / 2);
  }
  return r;
}

}  // namespace

// Looks through this panel's own splitters before going down into nested panels, so the outer one
// wins where catchments overlap.
QorSplitter* QorPanel::HitTestSplitter(mfc::CPoint p) {
  for (QorControl* child : children_)
    if (child->IsObject("QorSplitter") && Catchment(child).PtInRect(p))
      return static_cast<QorSplitter*>(child);
  for (QorControl* child : children_)
    if (child->IsObject("QorPanel"))
      if (QorSplitter* s = static_cast<QorPanel*>(child)->HitTestSplitter(p)) return s;
  return nullptr;
}

// Returns true when the event is used up. The first half runs only in a parentless panel with a
// context; nested panels start at the wheel test, called from their parent's loop.
bool QorPanel::OnMouseEvent(const _DMouseEvent* e) {
  if (!(style_ & kStyleEnabled)) return false;
  mfc::CPoint p(e->x, e->y);
  PanelContext* const top = !parent_ ? context_ : nullptr;
  if (top) {
    if (e->type == kMouseMove) {
      if (p.x == top->last_x && p.y == top->last_y) return false;
      top->last_x = p.x;
      top->last_y = p.y;
    }
    // Reset for each event, so that the end of this method can tell whether a control has set the
    // cursor.
    top->cursor_set = false;
    if (QorControl* captured = top->captured) {
      // Taken before the call, because the handler may destroy the control; afterwards it is
      // looked up by id and the old pointer is not used.
      const qor_platform::HandleId id = captured->ControlId();
      // A panel is not handed the event, since its handler would route it on to its children.
      if (!captured->IsObject("QorPanel")) captured->OnMouseEvent(e);
      if (e->type == kMouseLeftUp) {
        SetCursor(win::IDC_ARROW);
        // The control may have left the tree while it handled the release.
        if (QorControl* still = FromId(id)) still->SendCommand(ControlCommands::Release, 0, 0);
        // Capture ends only after Release was sent, so its receivers still find the control
        // captured.
        top->captured = nullptr;
      }
      return true;
    }
    if (e->type == kMouseLeftDown && _GetPaintRect().PtInRect(p)) {
      if (win::HWND view = GetPluginView()) win::SetFocus(view);
      SendCommand(ControlCommands::Activate, 0, 0);
    }
    // Splitters come before the children because their catchment overlaps the neighbours. Hovering
    // has to end here, as the returns below skip the usual leave test.
    if (QorSplitter* s = HitTestSplitter(p)) {
      if (top->hovered) {
        top->hovered->OnMouseLeave(e);
        top->hovered = nullptr;
      }
      // A disabled splitter still swallows the event, so it does not fall through to the control
      // beneath.
      if (!(s->GetStyle() & kStyleEnabled)) return true;
      s->OnMouseEvent(e);
      if (e->type == kMouseLeftDown) {
        top->captured = s;
        s->SendCommand(ControlCommands::Capture, 0, 0);
      }
      return true;
    }
    if (e->type == kMouseMove && top->hovered && !top->hovered->_GetPaintRect().PtInRect(p)) {
      top->hovered->OnMouseLeave(e);
      top->hovered = nullptr;
    }
  }

  // The wheel goes by where the cursor is now, not by the event's point. Each enabled child is
  // offered it in turn, but only a scrollbar or panel that accepts it ends the search.
  if (e->type == kMouseWheel) {
    mfc::CPoint cursor;
    win::GetCursorPos(&cursor);
    ScreenToPaint(cursor);
    if (!_GetPaintRect().PtInRect(cursor)) return false;
    for (size_t i = 0; i < children_.size(); ++i) {
      QorControl* child = children_[i];
      if (!(child->style_ & kStyleEnabled)) continue;
      const bool panel_or_bar = child->IsObject("QorScrollbar") || child->IsObject("QorPanel");
      if (child->OnMouseEvent(e) && panel_or_bar) return true;
    }
    return false;
  }
  // A release reaches a control only through capture, handled above; without one it is dropped.
  if (e->type == kMouseLeftUp) return false;

  PanelContext* const context = TopContext();
  for (size_t i = 0; i < children_.size(); ++i) {
    QorControl* child = children_[i];
    if (!(child->style_ & kStyleEnabled) || !child->_GetPaintRect().PtInRect(p) ||
        child->IsObject("QorSplitter"))
      continue;
    const bool panel = child->IsObject("QorPanel");
    // A child becomes hovered only by accepting OnMouseEnter, and no other is asked while one is
    // hovered.
    if (e->type == kMouseMove && !panel && (!context || !context->hovered))
      if (child->OnMouseEnter(e) && context) context->hovered = child;
    const bool consumed = child->OnMouseEvent(e);
    if (e->type == kMouseLeftDown && !panel && context) {
      // A press captures the child whether or not it consumed the event, so the moves and the
      // release that follow go to it even outside its rectangle.
      context->captured = child;
      child->SendCommand(ControlCommands::Capture, 0, 0);
    }
    if (consumed) return true;
  }
  // Reached when no child used up the event; the arrow replaces a cursor left over from an earlier
  // control.
  if (top && !top->cursor_set) SetCursor(win::IDC_ARROW);
  return false;
}

// Ends hovering from the actual cursor position, without needing a mouse event to arrive.
void QorPanel::DetectMouseLeave() {
  PanelContext* context = TopContext();
  if (!context || !context->hovered) return;
  mfc::CPoint p;
  win::GetCursorPos(&p);
  ScreenToPaint(p);
  if (context->hovered->_GetPaintRect().PtInRect(p)) return;
  const _DMouseEvent e{p.x, p.y, kMouseMove, 1, 0, 0, 0};
  QorControl* hovered = context->hovered;
  // Cleared before the call, so the handler already sees no hovered control.
  context->hovered = nullptr;
  hovered->OnMouseLeave(&e);
}

}  // namespace qor_skin
