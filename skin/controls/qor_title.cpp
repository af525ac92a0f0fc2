/*
 * A title takes its background from the style manager at construction, so it keeps that colour
 * until BackColor is set again. A sort title flips its state on release, reports it with Click,
 * then redraws with the matching arrow.
 */
#include "skin/controls/qor_title.h"

#include "platform/gdi/draw_text.h"
#include "skin/controls/qor_button.h"
#include "skin/style/qor_style_mgr.h"

namespace qor_skin {

namespace {

// GBK arrows, drawn through the ANSI DrawText.
constexpr const char kUpArrow[] = "\xA1\xFC";
constexpr const char kDownArrow[] = "\xA1\xFD";

}  // namespace

QorTitle::QorTitle() { BackColor = QorStyleMgr::GetInstance()->GetColor("PLUG_TITLE_BGCOLOR"); }

QorSortTitle::QorSortTitle() : State(this, &QorSortTitle::_GetState, &QorSortTitle::_SetState) {}

int QorSortTitle::_GetState() { return state_; }
// Any value is reduced to its sign: 5 becomes 1 and -3 becomes -1.
void QorSortTitle::_SetState(int s) { state_ = s > 0 ? 1 : s < 0 ? -1 : 0; }

bool QorSortTitle::OnMouseEvent(const _DMouseEvent* e) {
  if (e->type != kMouseLeftUp) return false;
  return OnMouseLButtonUp(mfc::CPoint(e->x, e->y));
}

bool QorSortTitle::OnMouseLButtonUp(mfc::CPoint p) {
  if (!_GetPaintRect().PtInRect(p)) return false;
  _SetState(state_ == 1 ? -1 : 1);
  // The state is already updated here, so whoever handles Click can read the new direction.
  SendClickCommand();
  return true;
}

void QorSortTitle::SendClickCommand() {
  SendCommand(ControlCommands::Click, 0, 0);
  RedrawPlugin();
}

bool QorSortTitle::OnMouseEnter(const _DMouseEvent*) { return true; }

void QorSortTitle::DrawContent(mfc::CDC* dc) {
  mfc::CRect r = PaintRect;
  if (r.IsRectEmpty() || TextColor == 0xFFFFFFFF) return;
  // The arrow goes on a local copy; adding it to Text would pile up arrows with each paint.
  mfc::CString text = Text;
  if (state_ > 0) text += kUpArrow;
  if (state_ < 0) text += kDownArrow;
  DrawCaption(dc, text, TextColor, TextRect(this, r),
              static_cast<unsigned>(TextAlign) | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
}

}  // namespace qor_skin
