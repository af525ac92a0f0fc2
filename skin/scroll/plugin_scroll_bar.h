// PluginScrollBar: a scroll bar object a plug-in view embeds and drives
// itself (no control in a panel). The view gives it its rectangle, line
// height and total of lines, draws it into its bitmap, feeds it mouse
// events and reads back the first visible line. Clicks and the wheel change
// the position silently (the view learns of it from OnMouseEvent's result);
// scrolls made by its timers are told to the owner ("OnCommand_ScrollBarChanged")
// and to the owner's container ("OnCommand_PluginRedraw" with the view's
// handle-table id, which the bar holds from its first use to its end).
// The owner is borrowed and must outlive the bar. UI thread only.
#pragma once

#include "base/runtime/qor_timer.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/geometry.h"
#include "platform/win/handle_table.h"
#include "qor_skin_export.h"
#include "skin/controls/control_types.h"

class IQorObject;

namespace mfc {
class CWnd;
}

namespace qor_skin {

class QOR_SKIN_API PluginScrollBar {
 public:
  enum BORDERSTYLE : int32_t { kBorderNone = 0, kBorderDefault = 16 };
  // Results of OnMouseEvent.
  enum MOUSEEVENT : int32_t { kNotMine = -1, kNoEffect = 0, kHandled = 1 };

  explicit PluginScrollBar(bool immediate = true);
  ~PluginScrollBar();
  PluginScrollBar(const PluginScrollBar&) = delete;
  PluginScrollBar& operator=(const PluginScrollBar&) = delete;

  // orientation 1 vertical, 0 horizontal; timers run on the UI thread's main window.
  void Create(IQorObject* owner, BORDERSTYLE style, int orientation);
  // A total of 0 or less, or a line height of 0 or less, means no content:
  // position 0, page 1, total 1, line height 0.
  void SetScrollInfo(const mfc::CRect& view, int line_height, int total, int keep_bottom);
  void SetScrollRect(const mfc::CRect& view);
  static int GetScrollBarHeight() { return 16; }
  void SetScrollPos(int delta);
  bool IsMaxPostion() const { return pos_ + page_ > total_; }
  void Draw(mfc::CDC* dc);
  MOUSEEVENT OnMouseEvent(const _DMouseEvent* e);
  void OnQorTimer(win::UINT id);

  int GetScrollPos() const { return pos_; }
  int GetPage() const { return page_; }
  int GetFullHeight() const { return total_; }
  int GetLineHeight() const { return line_height_; }
  const mfc::CRect& GetScrollRect() const { return rect_; }

  // Track start, thumb start, thumb end, track end (thumb at least 8 long).
  static void CalcScrollPos(const mfc::CRect& rect, int out[4], int pos, int page, int total,
                            bool vertical);

 private:
  static void SetMyWork(void* tick);
  static void OnDragTick(void* tick);
  void DoWork();
  bool ScrollTo(int p);
  int Clamp(int p) const;
  int Hit(mfc::CPoint p) const;
  bool DragStep(mfc::CPoint p);
  void NotifyParentChanged();
  bool Vertical() const { return orientation_ != 0; }

  int pos_ = 0, page_ = 1, total_ = 1, line_height_ = 0;
  int orientation_ = 1;
  mfc::CRect rect_;
  BORDERSTYLE border_ = kBorderDefault;
  IQorObject* owner_ = nullptr;
  mfc::CWnd* window_ = nullptr;
  bool immediate_;
  bool dragging_ = false;
  int drag_offset_ = 0, repeat_count_ = 0, hit_ = 0;
  mfc::CPoint last_;
  uint32_t last_drag_ms_ = 0;
  qor_base::QorTimer repeat_timer_;
  qor_base::QorTimer drag_timer_;
  qor_platform::HandleId view_id_ = 0;
};

}  // namespace qor_skin
