/*
 * Holds a tree of controls and the services its top panel provides: the view's handle, the data
 * manager, the hover timer and the record of captured and hovered controls. Insertion links a
 * control to its parent, and removal clears that record before unlinking it. Structural changes
 * end in UpdateLayout, except FastInsert, which leaves the layout to its caller. Searches and key
 * events run down the tree.
 */
#include "skin/controls/qor_panel.h"

#include <algorithm>
#include <memory>

#include "core/command/cmd_invoke_proxy.h"
#include "platform/mfc/win_thread.h"
#include "platform/text/dbcs.h"
#include "skin/controls/layout_batch_internal.h"
#include "skin/controls/qor_line.h"
#include "skin/data/qor_panel_dataman.h"

namespace qor_skin {

using qor_platform::HandleKind;
using qor_platform::HandleTable;

QorPanel::QorPanel(IQorPlugin* plugin, int timer_period)
    : ControlCount(this, &QorPanel::_GetControlCount),
      ScrollOffset(this, &QorPanel::_GetScrollOffset, &QorPanel::_SetScrollOffset) {
  plugin_ = plugin;
  if (!plugin) return;
  // The empty deleter keeps the table from owning the view; the id stands for it in commands.
  plugin_id_ =
      HandleTable::Instance().Add(HandleKind::kObject, std::shared_ptr<void>(plugin, [](void*) {}));
  context_ = new PanelContext();
  context_->dataman = new QorPanelDataman(this);
  if (timer_period > 0)
    context_->hover_timer.SetTimer(mfc::AfxGetMainWnd(), this, &QorPanel::OnTimerTick,
                                   static_cast<unsigned>(timer_period));
}

// Children are deleted directly, without Remove and its layout pass, while the context still
// exists. The data manager goes before the context that holds its pointer.
QorPanel::~QorPanel() {
  LayoutBatch::Forget(this);
  for (QorControl* c : children_) delete c;
  children_.clear();
  if (context_) delete context_->dataman;  // cancels its requests
  delete context_;                         // stops the hover timer
  context_ = nullptr;
  if (plugin_id_) HandleTable::Instance().Release(plugin_id_, HandleKind::kObject);
}

void QorPanel::OnTimerTick(void* tick) {
  const auto* t = static_cast<const qor_base::QorTimerTick*>(tick);
  static_cast<QorPanel*>(t->user)->OnQorTimer(t->id);
}

void QorPanel::OnQorTimer(win::UINT id) {
  // Ignores ticks once the panel has a parent, and ticks whose id is not the running timer's.
  if (parent_ || !context_ || id != context_->hover_timer.GetCurrentTimerID()) return;
  DetectMouseLeave();
}

bool QorPanel::HandleControlCommand(QorControl*, ControlCommands::EnumType cmd, win::UINT, int32_t) {
  // Only a top panel bound to a view passes capture on. The result stays false even after sending.
  if (cmd != ControlCommands::Capture || parent_ || !plugin_ || !context_) return false;
  if (IQorObject* container = ContainerObject()) {
    qor_value::Value param(static_cast<int>(plugin_id_));
    std::vector<qor_value::Value*> params{&param};
    cmd_system::CmdInvokeProxy proxy(nullptr);
    proxy.SendCommand(container, "OnCommand_SetCapture", &params, nullptr,
                      cmd_system::CmdInvokeProxy::kInfinite);
  }
  return false;
}

// The child list.

void QorPanel::FastInsert(QorControl* c) {
  // A control that already has a parent is left where it is; it must be removed there first.
  if (!c || c->parent_) return;
  c->plugin_ = nullptr;
  c->parent_ = this;
  children_.push_back(c);
}

void QorPanel::Insert(QorControl* c, QorControl* before) {
  if (!c) return;
  if (!before) {
    FastInsert(c);
  } else if (!c->parent_) {
    c->plugin_ = nullptr;
    c->parent_ = this;
    // If before is not a direct child, find gives the end and the control is appended.
    children_.insert(std::find(children_.begin(), children_.end(), before), c);
  }
  UpdateLayout();
}

QorLine* QorPanel::InsertLine(gdi::COLORREF colour, DockStyles::EnumType dock, int width) {
  auto* line = new QorLine();
  FastInsert(line);
  line->Create(0, mfc::CRect(0, 0, width, width), dock, kStyleDefault);
  UpdateLayout();
  line->BackColor = colour;
  return line;
}

// Clears capture and hover when they point at c or anything below it, such as a captured button in
// a removed panel. It must run before c is deleted, because the walk reads parent links.
void QorPanel::Forget(QorControl* c) {
  PanelContext* context = TopContext();
  if (!context) return;
  auto inside = [c](QorControl* x) {
    for (; x; x = x->parent_)
      if (x == c) return true;
    return false;
  };
  if (inside(context->captured)) context->captured = nullptr;
  if (inside(context->hovered)) context->hovered = nullptr;
}

// Accepts a control at any depth below this panel and unlinks it from its actual parent. Without
// destroy, the caller takes over ownership and may insert it again.
void QorPanel::Remove(QorControl* c, bool destroy) {
  if (!Exist(c)) return;
  Forget(c);
  if (QorPanel* parent = c->parent_) {
    Children& list = parent->children_;
    list.erase(std::find(list.begin(), list.end(), c));
    if (destroy)
      delete c;
    else
      c->parent_ = nullptr;
  }
  UpdateLayout();
}

bool QorPanel::Exist(QorControl* c) {
  if (!c) return false;
  for (QorControl* child : children_) {
    if (child == c) return true;
    if (child->IsObject("QorPanel") && static_cast<QorPanel*>(child)->Exist(c)) return true;
  }
  return false;
}

// Direct children are checked before any subpanel, so a match here wins over a deeper one in an
// earlier sibling. Lines from InsertLine have id 0.
QorControl* QorPanel::Find(unsigned id, const char* class_name) {
  const bool any_class = !class_name || !*class_name;
  for (QorControl* child : children_)
    if (child->id_ == id && (any_class || child->IsObject(class_name))) return child;
  for (QorControl* child : children_)
    if (child->IsObject("QorPanel"))
      if (QorControl* found = static_cast<QorPanel*>(child)->Find(id, class_name)) return found;
  return nullptr;
}

QorControl* QorPanel::Find(const char* name, const char* class_name) {
  const bool any_class = !class_name || !*class_name;
  const std::string wanted = name ? name : "";
  for (QorControl* child : children_)
    if (qor_platform::GbkEqualNoCase(child->name_.str(), wanted) &&
        (any_class || child->IsObject(class_name)))
      return child;
  for (QorControl* child : children_)
    if (child->IsObject("QorPanel"))
      if (QorControl* found = static_cast<QorPanel*>(child)->Find(name, class_name)) return found;
  return nullptr;
}

QorControl* QorPanel::FindNear(QorControl* c, bool after) {
  auto at = std::find(children_.begin(), children_.end(), c);
  if (!c || at == children_.end()) return nullptr;
  if (after) {
    for (auto i = at + 1; i != children_.end(); ++i)
      if ((*i)->Dock == c->Dock) return *i;
  } else {
    // Steps back before comparing, so c itself is never returned.
    for (auto i = at; i != children_.begin();) {
      --i;
      if ((*i)->Dock == c->Dock) return *i;
    }
  }
  return nullptr;
}

// Properties and layout triggers.

int QorPanel::_GetControlCount() { return static_cast<int>(children_.size()); }
mfc::CPoint QorPanel::_GetScrollOffset() { return scroll_offset_; }
void QorPanel::_SetScrollOffset(mfc::CPoint p) {
  if (p == scroll_offset_) return;
  scroll_offset_ = p;
  UpdateLayout();
}

void QorPanel::UpdateLayout() {
  if (!_GetAutoLayout()) return;
  // A nested panel has its parent laid out instead. If Defer returns true, nothing is recalculated
  // here.
  QorPanel* laid_out = parent_ ? parent_ : this;
  if (!LayoutBatch::Defer(laid_out)) laid_out->RecalcLayout();
}

bool QorPanel::OnKeyEvent(const _DKeyEvent* k) {
  // Uses an index because a handler may change children_, which would invalidate iterators. The
  // first child to return true ends the search.
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i]->OnKeyEvent(k)) return true;
  return false;
}

}  // namespace qor_skin
