// QorPanel: the container control. It owns an ordered list of children,
// docks them (left, top, right, bottom, fill or free) with sizes in pixels
// or percent of its inner rectangle, draws itself and them clipped to its
// rectangle, and routes mouse and key events to them.
//
// A top panel made with a view owns the tree's PanelContext: the mouse
// capture, the hovered control, the cursor flag and a hover timer that
// notices a mouse that left the view. Every other panel has no view and no
// context; its children still get mouse events by position. The view is
// not owned; it gets a handle-table id (kind object) for the panel's
// lifetime, which commands to the container carry.
//
// The list order is the docking, drawing and hit-testing order. Children
// are owned from insertion to the panel's end or their Remove with destroy.
// Drawing shares one process-wide stack of clip regions. UI thread only.
#pragma once

#include <vector>

#include "platform/win/types.h"
#include "qor_skin_export.h"
#include "skin/controls/qor_control.h"

namespace qor_skin {

class QorLine;
class QorSplitter;

class QOR_SKIN_API QorPanel : public QorControl {
  QOR_CONTROL_CLASS(QorPanel, QorControl)
 public:
  using Children = std::vector<QorControl*>;

  // With a view: a context, and a hover timer of that period (none for 0)
  // on the UI thread's main window.
  explicit QorPanel(IQorPlugin* plugin = nullptr, int timer_period = 1000);
  ~QorPanel() override;

  QorProperty<QorPanel, int> ControlCount;  // read-only
  QorProperty<QorPanel, mfc::CPoint> ScrollOffset;

  // Added after the control's operations.
  virtual void OnQorTimer(win::UINT id);
  // True ends the command's way up.
  virtual bool HandleControlCommand(QorControl* from, ControlCommands::EnumType cmd, win::UINT wParam,
                                    int32_t lParam);
  virtual QorSplitter* HitTestSplitter(mfc::CPoint p);

  void OnDraw(mfc::CDC* dc) override;
  bool OnMouseEvent(const _DMouseEvent* e) override;
  bool OnKeyEvent(const _DKeyEvent* k) override;
  void UpdateLayout() override;

  // Before `before` (at the end when it is no child); a control that has a
  // parent stays where it is. Runs the layout.
  void Insert(QorControl* c, QorControl* before);
  QorLine* InsertLine(gdi::COLORREF colour, DockStyles::EnumType dock, int width);
  // Nothing for a control outside this panel's tree.
  void Remove(QorControl* c, bool destroy);
  bool Exist(QorControl* c);
  // Children first, then each child panel's search; a class name, when
  // given, must match too. Names compare without regard to case.
  QorControl* Find(unsigned id, const char* class_name);
  QorControl* Find(const char* name, const char* class_name);
  // The nearest sibling with c's dock after (or before) c.
  QorControl* FindNear(QorControl* c, bool after);
  Children::iterator begin() { return children_.begin(); }
  Children::iterator end() { return children_.end(); }

  // Runs a layout script against this panel (skin/script/layout_script.h).
  void ParseScript(const mfc::CString& script);
  void RecalcLayout();
  void DetectMouseLeave();

  // The view's id (0 without a view).
  qor_platform::HandleId PluginId() const { return plugin_id_; }

  int _GetControlCount();
  mfc::CPoint _GetScrollOffset();
  void _SetScrollOffset(mfc::CPoint p);

 protected:
  // Appends without a layout; nothing for a control that has a parent.
  void FastInsert(QorControl* c);
  // A control leaving the tree stops being captured or hovered.
  void Forget(QorControl* c);

  Children children_;

 private:
  static void OnTimerTick(void* tick);

  mfc::CPoint scroll_offset_;
  qor_platform::HandleId plugin_id_ = 0;
};

}  // namespace qor_skin
