/*
 * Keeps a line position for a view that embeds its own scroll bar, draws the bar, and turns mouse
 * events and timer ticks into new positions. SetScrollInfo sets range, page and rectangle; Draw
 * and Hit then pass the same CalcScrollPos to the shared drawing and hit-test helpers. A press
 * stores the part it hit in hit_, which the repeat timer and DragStep read later. Mouse scrolling
 * is reported through the return value, timer scrolling through NotifyParentChanged. Create has to
 * run before mouse events arrive, since it supplies the owner to notify and the window the timers
 * are set on.
 */
#include "skin/scroll/plugin_scroll_bar.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/client/qor_plugin.h"
#include "core/command/cmd_invoke_proxy.h"
#include "core/object/object_manager.h"
#include "platform/mfc/win_thread.h"
#include "platform/win/clock.h"
#include "skin/draw/memo_dc.h"
#include "skin/scroll/scroll_draw_internal.h"

namespace qor_skin {

using qor_platform::HandleKind;
using qor_platform::HandleTable;

PluginScrollBar::PluginScrollBar(bool immediate) : immediate_(immediate) {}

PluginScrollBar::~PluginScrollBar() {
  // Zero means NotifyParentChanged has stored no table entry, so there is nothing to give back.
  if (view_id_) HandleTable::Instance().Release(view_id_, HandleKind::kObject);
}

void PluginScrollBar::Create(IQorObject* owner, BORDERSTYLE style, int orientation) {
  owner_ = owner;
  border_ = style;
  orientation_ = orientation;
  window_ = mfc::AfxGetMainWnd();
}

void PluginScrollBar::SetScrollInfo(const mfc::CRect& view, int line_height, int total, int keep_bottom) {
  if (total <= 0 || line_height <= 0) {
    pos_ = 0, page_ = 1, total_ = 1, line_height_ = 0;
    return;
  }
  // Follows the end of growing content. The test needs the old total_ and page_, so it must run
  // before they are overwritten. With total 100, page 20 and position 80 the bar is at its end; a
  // new total of 101 in a view 400 high with lines of 20 gives 101 - 20 = 81.
  if (keep_bottom == 1 && (total_ < 2 || pos_ == total_ - page_))
    pos_ = std::max(total - view.Height() / line_height, 0);
  total_ = total;
  line_height_ = line_height;
  SetScrollRect(view);
  page_ = (orientation_ == 1 ? view.Height() : view.Width()) / line_height;
}

void PluginScrollBar::SetScrollRect(const mfc::CRect& view) {
  // The bar is 17 pixels thick and overlaps the view's edges by one pixel: a vertical bar for view
  // (0, 0, 200, 100) gets (184, -1, 201, 101).
  if (orientation_ != 0)
    rect_ = mfc::CRect(view.right - 16, view.top - 1, view.right + 1, view.bottom + 1);
  else
    rect_ = mfc::CRect(view.left - 1, view.bottom - 16, view.right + 1, view.bottom + 1);
}

// Takes a relative move, not a target. The inner max holds the upper limit at 0 when the page is
// larger than the total.
void PluginScrollBar::SetScrollPos(int delta) {
  pos_ = std::max(0, std::min(pos_ + delta, std::max(total_ - page_, 0)));
}

void PluginScrollBar::CalcScrollPos(const mfc::CRect& rect, int out[4], int pos, int page, int total,
                                    bool vertical) {
  out[0] = out[1] = out[2] = out[3] = 0;
  if (total <= 0 || page <= 0) return;
  const int a = ScrollArrowLength(rect, vertical);
  const int start = (vertical ? rect.top : rect.left) + a;
  const int end = (vertical ? rect.bottom : rect.right) - a;
  const int length = end - start;
  // The thumb covers pos to pos + page in proportion to total: a track from 17 to 217 with pos 50,
  // page 10 and total 100 gives 117 to 137. The 64-bit product keeps long lists from overflowing.
  int s = start + static_cast<int>(static_cast<int64_t>(length) * pos / total);
  int e = start + static_cast<int>(static_cast<int64_t>(length) * std::min(total, pos + page) / total);
  // A thumb that is too short grows at its end first, then backwards at its start. With total
  // 1000, page 10 and pos 990 it is 215 to 217; no room is left after it, so the start moves back
  // 6 to 209.
  if (e - s < 8) {
    const int need = 8 - (e - s);
    const int room = (end - e) + (s - start);
    int g = std::min(need, room);
    if (g > 0) {
      if (end - e >= g) {
        e += g;
      } else {
        g -= end - e;
        e = end;
        if (g > 0) s = std::max(s - g, start);
      }
    }
  }
  out[0] = start, out[1] = s, out[2] = e, out[3] = end;
}

void PluginScrollBar::Draw(mfc::CDC* dc) {
  if (total_ < 2 || rect_.IsRectEmpty()) return;
  const ScrollColors colors = ScrollColors::FromStyle();
  CMemoDC surface(dc, rect_.Width(), rect_.Height(), colors.back);
  const bool vertical = Vertical();
  DrawScrollBar(&surface, mfc::CRect(0, 0, rect_.Width(), rect_.Height()), pos_, page_, total_, vertical,
                colors, [this, vertical](const mfc::CRect& r, int out[4]) {
                  CalcScrollPos(r, out, pos_, page_, total_, vertical);
                });
  dc->BitBlt(rect_.left, rect_.top, rect_.Width(), rect_.Height(), &surface, 0, 0, gdi::SRCCOPY);
}

int PluginScrollBar::Hit(mfc::CPoint p) const {
  const bool vertical = Vertical();
  return ScrollHitTest(rect_, p, vertical, [this, vertical](const mfc::CRect& r, int out[4]) {
    CalcScrollPos(r, out, pos_, page_, total_, vertical);
  });
}

int PluginScrollBar::Clamp(int p) const {
  const int range = total_ - page_;
  return std::min(range, p) <= 0 ? 0 : std::min(p, range);
}

bool PluginScrollBar::ScrollTo(int p) {
  if (p < 0 || p >= total_) return false;
  pos_ = std::min(p, std::max(total_ - page_, 0));
  return true;
}

static int StepOf(int kind, int page) {
  switch (kind) {
    case 2: return -1;
    case 1: return 1;
    case 4: return -page;
    case 3: return page;
    default: return 0;
  }
}

PluginScrollBar::MOUSEEVENT PluginScrollBar::OnMouseEvent(const _DMouseEvent* e) {
  const mfc::CPoint p(e->x, e->y);
  if (e->type == kMouseWheel && Vertical()) {
    if (total_ <= 1) return kHandled;
    const int range = total_ - page_;
    const int next = std::max(0, std::min(e->count <= 0 ? pos_ + 1 : pos_ - 1, std::max(range, 0)));
    // A position already beyond the range stays put on a downward turn, because the clamped value
    // would move the content up instead.
    if (!(pos_ > range && e->count <= 0)) pos_ = next;
    return kHandled;
  }
  // While dragging, events count even with the pointer outside the bar, so the thumb keeps
  // following it.
  if (rect_.PtInRect(p) || dragging_) {
    MOUSEEVENT result = kNotMine;
    if (e->type == kMouseLeftDown) {
      if (rect_.PtInRect(p)) {
        hit_ = Hit(p);
        repeat_timer_.SetTimer(window_, this, &SetMyWork, 300);
        if (hit_ == 5) {
          int g[4];
          CalcScrollPos(rect_, g, pos_, page_, total_, Vertical());
          dragging_ = true;
          // Remembers where the thumb was grabbed, so that DragStep does not make it jump to the
          // pointer.
          drag_offset_ = (Vertical() ? p.y : p.x) - g[1];
        } else {
          repeat_count_ = 0;
          const int next = Clamp(pos_ + StepOf(hit_, page_));
          if (next != pos_) ScrollTo(next);
        }
      }
      result = kHandled;
    } else if (e->type == kMouseLeftUp) {
      repeat_count_ = 0;
      dragging_ = false;
      repeat_timer_.KillTimer();
      result = p == last_ ? kNoEffect : kHandled;
    } else if (e->type == kMouseMove && dragging_) {
      result = DragStep(p) ? kHandled : kNotMine;
    }
    last_ = p;
    return result;
  }
  // Leaving the bar without a drag ends the auto-repeat, even if the button is still down.
  repeat_count_ = 0;
  last_ = p;
  repeat_timer_.KillTimer();
  return kNotMine;
}

bool PluginScrollBar::DragStep(mfc::CPoint p) {
  if (total_ <= 1 || hit_ != 5) return false;
  int g[4];
  CalcScrollPos(rect_, g, pos_, page_, total_, Vertical());
  const int c = Vertical() ? p.y : p.x;
  // Inverts CalcScrollPos for the thumb start. On a track from 17 to 217 with total 100, pointer
  // 122 and grab offset 5 give 100 * 100 / 200 = 50.
  int next = static_cast<int>(static_cast<int64_t>(total_) * (c - drag_offset_ - g[0]) /
                              std::max(g[3] - g[0], 1));
  next = std::max(0, std::min(next, std::max(total_ - page_, 0)));
  if (next == pos_) return false;
  // Stored before the throttle, so a postponed step is not lost: OnQorTimer reports it.
  pos_ = next;
  if (immediate_) return ScrollTo(next), true;
  const uint32_t now = win::GetTickCount();
  // The unsigned difference stays right when the tick count wraps around.
  if (now - last_drag_ms_ <= 80) {
    drag_timer_.SetTimer(window_, this, &OnDragTick, 100);
    return false;
  }
  last_drag_ms_ = now;
  ScrollTo(next);
  return true;
}

void PluginScrollBar::SetMyWork(void* tick) {
  static_cast<PluginScrollBar*>(static_cast<qor_base::QorTimerTick*>(tick)->user)->DoWork();
}

void PluginScrollBar::OnDragTick(void* tick) {
  auto* t = static_cast<qor_base::QorTimerTick*>(tick);
  static_cast<PluginScrollBar*>(t->user)->OnQorTimer(t->id);
}

void PluginScrollBar::DoWork() {
  // The first tick ends the 300 ms delay and switches to 100 ms.
  if (repeat_count_++ == 0) {
    repeat_timer_.KillTimer();
    repeat_timer_.SetTimer(window_, this, &SetMyWork, 100);
  }
  // Repeating pauses once the pointer is over another part, for example when paging has brought
  // the thumb under it.
  if (Hit(last_) != hit_) return;
  const int next = Clamp(pos_ + StepOf(hit_, page_));
  if (next == pos_) return;
  ScrollTo(next);
  pos_ = next;
  repeat_count_ = 0;
  NotifyParentChanged();
}

void PluginScrollBar::OnQorTimer(win::UINT) {
  drag_timer_.KillTimer();
  last_drag_ms_ = win::GetTickCount();
  // The total may have shrunk since the drag step, so the position is clamped again.
  if (pos_ >= 0 && pos_ <= total_ - 1) pos_ = std::max(0, std::min(pos_, std::max(total_ - page_, 0)));
  NotifyParentChanged();
}

void PluginScrollBar::NotifyParentChanged() {
  if (!owner_) return;
  cmd_system::CmdInvokeProxy proxy(nullptr);
  proxy.SendCommand(owner_, "OnCommand_ScrollBarChanged", nullptr, nullptr,
                    cmd_system::CmdInvokeProxy::kInfinite);
  const char* path = obj_system::ObjectManager::GetPathByIns(owner_);
  if (!path) return;
  const std::string own(path);
  // The container is the owner's path up to its last backslash; an owner without one gets only its
  // own command.
  const size_t slash = own.rfind('\\');
  if (slash == std::string::npos) return;
  IQorObject* container = obj_system::ObjectManager::GetInsByPath(own.substr(0, slash).c_str());
  void* plugin = nullptr;
  if (!container || owner_->QueryInterface(IID_IQorPlugin, &plugin) < 0 || !plugin) return;
  // Drops the reference QueryInterface added. The table entry below has an empty deleter, so it
  // does not keep the view alive either.
  static_cast<IQorPlugin*>(plugin)->Release();
  if (!view_id_)
    view_id_ =
        HandleTable::Instance().Add(HandleKind::kObject, std::shared_ptr<void>(plugin, [](void*) {}));
  qor_value::Value id(static_cast<int>(view_id_));
  std::vector<qor_value::Value*> params{&id};
  proxy.PostCommand(container, "OnCommand_PluginRedraw", &params);
}

}  // namespace qor_skin
