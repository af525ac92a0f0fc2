/*
 * Implements the panel scroll bar: mouse events and timer ticks become positions, which are
 * announced with the Scroll command and mirrored to a linked bar. Most scrolling goes through
 * ScrollTo, which stores the position, sends the command, updates the link and redraws. Property
 * setters update the link too, but send no command for the bar itself. A press records the part
 * hit and starts the repeat timer; later ticks and drag moves depend on that record. With
 * ImmediateDrag off, a second timer delivers drag steps that came too soon after the last one.
 */
#include "skin/scroll/qor_scrollbar.h"

#include <algorithm>

#include "platform/mfc/win_thread.h"
#include "platform/win/clock.h"
#include "skin/scroll/scroll_draw_internal.h"

namespace qor_skin {

QorScrollbar::QorScrollbar()
    : MinValue(this, &QorScrollbar::_GetMinValue),
      MaxValue(this, &QorScrollbar::_GetMaxValue, &QorScrollbar::_SetMaxValue),
      PageValue(this, &QorScrollbar::_GetPageValue, &QorScrollbar::_SetPageValue),
      PageCount(this, &QorScrollbar::_GetPageCount, &QorScrollbar::_SetPageCount),
      Position(this, &QorScrollbar::_GetPosition, &QorScrollbar::_SetPosition),
      Vertical(this, &QorScrollbar::_GetVertical, &QorScrollbar::_SetVertical),
      Linkage(this, &QorScrollbar::_GetLinkage, &QorScrollbar::_SetLinkage) {}

// Clears the partner's pointer back to this bar, which would otherwise dangle.
QorScrollbar::~QorScrollbar() {
  if (link_) link_->link_ = nullptr;
}

void QorScrollbar::OnCreate() {
  // An explicit orientation wins over docking. With neither bit set, the bar counts as vertical
  // unless it is docked at the top or bottom.
  if (style_ & (kStyleHorizontal | kStyleVertical)) return;
  if (Dock == DockStyles::Left || Dock == DockStyles::Right) style_ &= ~kStyleHorizontal;
  if (Dock == DockStyles::Top || Dock == DockStyles::Bottom) style_ |= kStyleHorizontal;
}

// Leaves pos_ as it is, so a smaller maximum can put the position beyond the range until it is
// next clamped.
void QorScrollbar::_SetMaxValue(int v) {
  max_ = v;
  UpdateLinkage();
}

void QorScrollbar::_SetPageValue(int v) {
  page_ = v;
  UpdateLinkage();
}

void QorScrollbar::_SetPageCount(float f) {
  page_count_ = std::max(f, 1.0f);
  UpdateLinkage();
}

void QorScrollbar::_SetPosition(int p) {
  // The upper limit is applied before the lower one, so a page larger than the maximum ends at 0:
  // with max_ 5 and page_ 10, p becomes -5 and then 0.
  if (p >= max_ - page_) p = max_ - page_;
  if (0 >= p) p = 0;
  pos_ = p;
  UpdateLinkage();
}

void QorScrollbar::_SetVertical(bool v) {
  const unsigned before = style_;
  if (v)
    style_ &= ~kStyleHorizontal;
  else
    style_ |= kStyleHorizontal;
  if (style_ != before) {
    OnStyleChanged();
    UpdateLayout();
  }
}

void QorScrollbar::_SetLinkage(QorScrollbar* other) {
  if (other == this || other == link_) return;
  // Both old partners are released, so links stay strict pairs: with A-B and C-D linked, linking A
  // to C leaves B and D alone. No values are copied until the next change. Null just ends the
  // link.
  if (link_) link_->link_ = nullptr;
  link_ = other;
  if (other) {
    if (other->link_) other->link_->link_ = nullptr;
    other->link_ = this;
  }
}

void QorScrollbar::CalcScrollPos(const mfc::CRect& rect, int out[4], int pos, int page, int max,
                                 bool vertical) {
  out[0] = out[1] = out[2] = out[3] = 0;
  if (max <= 0 || page <= 0) return;
  page = std::min(page, max);
  const int a = ScrollArrowLength(rect, vertical);
  const int start = (vertical ? rect.top : rect.left) + a;
  const int end = (vertical ? rect.bottom : rect.right) - a;
  const int length = end - start;
  // PageCount sizes the thumb, while pos and page place it. On a track of 200 with PageCount 4,
  // max 100, page 20 and pos 40, the thumb is 50 long and starts at 150 * 40 / 80 = 75. At the
  // default of 1.0 it fills the track.
  const int computed = static_cast<int>(length / page_count_);
  const int thumb = computed > 8 ? computed : 8;
  const int range = max - page;
  int offset = (length - thumb) * pos / std::max(range, 1);
  // A track shorter than the 8-pixel thumb makes the offset negative; it is held at 0 and the
  // thumb is cut at the track end.
  if (offset <= 0) offset = 0;
  out[0] = start;
  out[1] = start + offset;
  out[2] = std::min(out[1] + thumb, end);
  out[3] = end;
}

int QorScrollbar::ScrollBarHitTest(const mfc::CRect& rect, mfc::CPoint p) {
  const bool vertical = _GetVertical();
  return ScrollHitTest(rect, p, vertical, [this, vertical](const mfc::CRect& r, int out[4]) {
    CalcScrollPos(r, out, pos_, page_, max_, vertical);
  });
}

void QorScrollbar::OnDraw(mfc::CDC* dc) {
  if (max_ <= 0) return;
  const bool vertical = _GetVertical();
  DrawScrollBar(dc, _GetPaintRect(), pos_, page_, max_, vertical, ScrollColors::FromStyle(),
                [this, vertical](const mfc::CRect& r, int out[4]) {
                  CalcScrollPos(r, out, pos_, page_, max_, vertical);
                });
}

int QorScrollbar::Step(int kind) {
  switch (kind) {
    case kStartArrow: return -1;
    case kEndArrow: return 1;
    case kBeforeThumb: return -page_;
    case kAfterThumb: return page_;
    default: return 0;
  }
}

int QorScrollbar::Clamp(int p) {
  const int range = max_ - page_;
  return std::min(range, p) < 1 ? 0 : std::min(p, range);
}

// Announces even an unchanged position, which the drag code relies on, as it has already stored
// pos_. Targets outside 0 to max_ - 1 are refused without a command.
bool QorScrollbar::ScrollTo(int p) {
  if (p < 0 || p >= max_) return false;
  pos_ = std::min(p, std::max(max_ - page_, 0));
  SendCommand(ControlCommands::Scroll, 0, 0);
  UpdateLinkage();
  RedrawPlugin();
  return true;
}

void QorScrollbar::SendScrollCommand() {
  SendCommand(ControlCommands::Scroll, 0, 0);
  RedrawPlugin();
}

void QorScrollbar::CopyStatus(QorScrollbar* from) {
  if (!from) return;
  QorScrollbar* link = link_;
  // Unhooked while the setters run; otherwise each one would push a half-copied state back to the
  // source.
  link_ = nullptr;
  // Maximum and page come before the position, which is clamped against them. Copying position 150
  // of 200 into a bar still at 100 with page 10 would cut it to 90.
  MaxValue = from->max_;
  PageValue = from->page_;
  Position = from->pos_;
  PageCount = from->page_count_;
  link_ = link;
}

void QorScrollbar::UpdateLinkage() {
  if (!link_) return;
  // Equal bars stop here, which ends the exchange when a Scroll handler writes the same values
  // back.
  if (link_->max_ == max_ && link_->page_ == page_ && link_->page_count_ == page_count_ &&
      link_->pos_ == pos_)
    return;
  link_->CopyStatus(this);
  link_->SendScrollCommand();
}

void QorScrollbar::OnTimerTick(void* tick) {
  auto* t = static_cast<qor_base::QorTimerTick*>(tick);
  static_cast<QorScrollbar*>(t->user)->OnQorTimer(t->id);
}

void QorScrollbar::StartTimer(unsigned ms) {
  repeat_timer_.SetTimer(mfc::AfxGetMainWnd(), this, &OnTimerTick, ms);
}

bool QorScrollbar::OnMouseEvent(const _DMouseEvent* e) {
  const mfc::CPoint p(e->x, e->y);
  bool result = false;
  if (e->type == kMouseWheel) {
    if (_GetVertical()) result = WheelStep(e->count);
  } else if (e->type == kMouseLeftDown) {
    if (_GetPaintRect().PtInRect(p)) {
      hit_ = ScrollBarHitTest(_GetPaintRect(), p);
      StartTimer(300);
      if (hit_ == kThumb) {
        dragging_ = true;
      } else {
        repeat_count_ = 0;
        const int next = Clamp(pos_ + Step(hit_));
        if (next != pos_) ScrollTo(next);
      }
      result = true;
    }
  } else if (e->type == kMouseLeftUp) {
    repeat_count_ = 0;
    dragging_ = false;
    repeat_timer_.KillTimer();
  } else if (e->type == kMouseMove && dragging_) {
    result = DragStep(p);
  }
  // Kept up to date on every event, because the repeat tick has no pointer position of its own and
  // tests this one.
  last_ = p;
  return result;
}

bool QorScrollbar::DragStep(mfc::CPoint p) {
  if (max_ <= 0 || hit_ != kThumb) return false;
  const bool vertical = _GetVertical();
  int g[4];
  CalcScrollPos(_GetPaintRect(), g, pos_, page_, max_, vertical);
  const int range = max_ - page_;
  const int c = vertical ? p.y : p.x;
  // The distance along the track is scaled to the range: 100 pixels into a track of 200 with range
  // 80 gives 40.
  int next = range * (c - g[0]) / std::max(g[3] - g[0], 1);
  if (next < 1) next = 0;
  if (next >= range) next = std::max(range, 0);
  if (next == pos_) return false;
  pos_ = next;
  if (ImmediateDrag) {
    ScrollTo(next);
    return true;
  }
  const uint32_t now = win::GetTickCount();
  if (now - last_drag_ms_ <= 80) {
    drag_timer_.SetTimer(mfc::AfxGetMainWnd(), this, &OnTimerTick, 100);
    return false;
  }
  last_drag_ms_ = now;
  ScrollTo(next);
  return true;
}

bool QorScrollbar::WheelStep(int delta) {
  if (max_ < 1) return false;
  const int range = max_ - page_;
  int next = delta > 0 ? pos_ - 1 : pos_ + 1;
  next = std::max(0, std::min(next, std::max(range, 0)));
  // Beyond the range, a downward turn is consumed without moving, since clamping would scroll up.
  if (pos_ > range && delta <= 0) return true;
  pos_ = next;
  if (next < max_) {
    SendCommand(ControlCommands::Scroll, 0, 0);
    UpdateLinkage();
    RedrawPlugin();
  }
  return true;
}

void QorScrollbar::OnQorTimer(win::UINT id) {
  // Both timers share one callback and are told apart by id.
  if (id != 0 && id == drag_timer_.GetCurrentTimerID()) {
    drag_timer_.KillTimer();
    last_drag_ms_ = win::GetTickCount();
    // Delivers the position that DragStep stored but did not announce.
    ScrollTo(pos_);
    return;
  }
  if (id == 0 || id != repeat_timer_.GetCurrentTimerID()) return;
  if (repeat_count_++ == 0) {
    repeat_timer_.KillTimer();
    StartTimer(100);
  }
  // The timer keeps running here, so repeating resumes if the pointer comes back to the pressed
  // part.
  if (ScrollBarHitTest(_GetPaintRect(), last_) != hit_) return;
  int next = pos_ + Step(hit_);
  const int range = max_ - page_;
  if (next <= 0) next = 0;
  if (next > range) next = range;
  if (next != pos_) {
    ScrollTo(next);
    repeat_count_ = 0;
  }
}

}  // namespace qor_skin
