// QorScrollbar: the owner-drawn scroll bar that lives as a control inside
// panels. It keeps a range 0 .. MaxValue, a page and a position, scrolls by
// line, page, thumb drag and wheel with auto-repeat (300 ms, then every
// 100 ms) and tells its parents of every change with the Scroll command. A
// linked bar mirrors it; links are always mutual and end with either bar.
// Timers run on the UI thread's main window. UI thread only.
#pragma once

#include "base/runtime/qor_timer.h"
#include "qor_skin_export.h"
#include "skin/controls/qor_control.h"

namespace qor_skin {

class QOR_SKIN_API QorScrollbar : public QorControl {
  QOR_CONTROL_CLASS(QorScrollbar, QorControl)
 public:
  // Hit kinds of a point.
  enum TRACKTYPE {
    kOutside = 0,
    kEndArrow = 1,
    kStartArrow = 2,
    kAfterThumb = 3,
    kBeforeThumb = 4,
    kThumb = 5
  };

  QorScrollbar();
  ~QorScrollbar() override;

  QorProperty<QorScrollbar, int> MinValue;  // read-only, always 0
  QorProperty<QorScrollbar, int> MaxValue;
  QorProperty<QorScrollbar, int> PageValue;
  QorProperty<QorScrollbar, float> PageCount;  // at least 1.0; sizes the thumb only
  QorProperty<QorScrollbar, int> Position;
  QorProperty<QorScrollbar, bool> Vertical;
  QorProperty<QorScrollbar, QorScrollbar*> Linkage;

  // Without a grip: a drag maps the pointer over the whole track. False
  // throttles drag scrolls to one per 80 ms.
  bool ImmediateDrag = true;

  // Added after the control's operations.
  virtual void OnQorTimer(win::UINT id);
  virtual void SendScrollCommand();
  virtual void CopyStatus(QorScrollbar* from);

  void OnCreate() override;
  void OnDraw(mfc::CDC* dc) override;
  bool OnMouseEvent(const _DMouseEvent* e) override;

  bool HasScrollBar() { return MaxValue > 0; }
  // Track start, thumb start, thumb end, track end in rect.
  void CalcScrollPos(const mfc::CRect& rect, int out[4], int pos, int page, int max, bool vertical);
  int ScrollBarHitTest(const mfc::CRect& rect, mfc::CPoint p);

  int _GetMinValue() { return 0; }
  int _GetMaxValue() { return max_; }
  void _SetMaxValue(int v);
  int _GetPageValue() { return page_; }
  void _SetPageValue(int v);
  float _GetPageCount() { return page_count_; }
  void _SetPageCount(float f);
  int _GetPosition() { return pos_; }
  void _SetPosition(int p);
  bool _GetVertical() { return !(style_ & kStyleHorizontal); }
  void _SetVertical(bool v);
  QorScrollbar* _GetLinkage() { return link_; }
  void _SetLinkage(QorScrollbar* other);

 private:
  static void OnTimerTick(void* tick);
  bool ScrollTo(int p);
  void UpdateLinkage();
  void StartTimer(unsigned ms);
  int Step(int kind);
  int Clamp(int p);
  bool DragStep(mfc::CPoint p);
  bool WheelStep(int delta);

  int max_ = 100, page_ = 10, pos_ = 0;
  float page_count_ = 1.0f;
  QorScrollbar* link_ = nullptr;
  int repeat_count_ = 0;
  uint32_t last_drag_ms_ = 0;
  bool dragging_ = false;
  int hit_ = 0;
  mfc::CPoint last_;
  qor_base::QorTimer repeat_timer_;
  qor_base::QorTimer drag_timer_;
};

}  // namespace qor_skin
