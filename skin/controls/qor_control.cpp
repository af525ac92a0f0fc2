/*
 * Gives a control its place in the tree, its style, geometry and basic drawing, and its way to the
 * view. What a view's controls share sits in the top panel's context, found by walking up the
 * parents; where there is none, calls fall back or do nothing. Changes of rectangle, style or
 * pixel mode ask the parent for a layout, at once or through an open batch, and the layout fills
 * the paint fields that drawing and hit tests read. Commands climb the parents until one handles
 * them and otherwise go to the view.
 */
#include "skin/controls/qor_control.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/command/cmd_invoke_proxy.h"
#include "core/object/object_manager.h"
#include "core/object/qor_object.h"
#include "platform/gdi/draw_text.h"
#include "platform/text/dbcs.h"
#include "platform/win/cursor.h"
#include "platform/win/window.h"
#include "skin/controls/layout_batch_internal.h"
#include "skin/controls/qor_panel.h"
#include "skin/data/qor_panel_dataman.h"
#include "skin/script/layout_script.h"
#include "skin/style/qor_style_mgr.h"

namespace qor_skin {

namespace {

using qor_platform::HandleKind;
using qor_platform::HandleTable;
using qor_value::Value;

gdi::COLORREF StyleColor(const char* name) { return QorStyleMgr::GetInstance()->GetColor(name); }
const mfc::CFont* StyleFont(const char* name) { return QorStyleMgr::GetInstance()->GetFont(name); }

// Sends without a time limit and without an object of origin.
bool Send(IQorObject* target, const char* function, const std::vector<Value>& values, Value* result) {
  // The call takes pointers to modifiable values, so it gets copies; the pointers are taken once
  // the copy is complete and will not move.
  std::vector<Value> copy = values;
  std::vector<Value*> params;
  for (Value& v : copy) params.push_back(&v);
  cmd_system::CmdInvokeProxy proxy(nullptr);
  return proxy.SendCommand(target, function, &params, result, cmd_system::CmdInvokeProxy::kInfinite);
}

}  // namespace

// Takes ownership: the control is deleted when the static list is destroyed at exit, so the caller
// must not delete it.
QorControl* KeepUntilExit(QorControl* control) {
  static std::vector<std::unique_ptr<QorControl>> kept;
  kept.emplace_back(control);
  return control;
}

QorControl::QorControl()
    : PaintRect(this, &QorControl::_GetPaintRect),
      ControlRect(this, &QorControl::_GetControlRect, &QorControl::_SetControlRect),
      PixelMode(this, &QorControl::_GetPixelMode, &QorControl::_SetPixelMode),
      BorderColor(this, &QorControl::_GetBorderColor, &QorControl::_SetBorderColor),
      Visible(this, &QorControl::_GetVisible, &QorControl::_SetVisible),
      Name(this, &QorControl::_GetName, &QorControl::_SetName),
      AutoLayout(this, &QorControl::_GetAutoLayout, &QorControl::_SetAutoLayout),
      PluginRect(this, &QorControl::_GetPluginRect, &QorControl::_SetPluginRect),
      Location(this, &QorControl::_GetLocation, &QorControl::_SetLocation),
      Size(this, &QorControl::_GetSize, &QorControl::_SetSize),
      BackColor(StyleColor("PLUG_BGCOLOR")),
      TextColor(StyleColor("PLUG_TEXT")),
      HilightTextColor(StyleColor("TEXTHILIGHT")),
      BorderColorLT(0xFFFFFFFF),
      BorderColorRB(0xFFFFFFFF),
      Font(StyleFont("PLUG_STDFONT")),
      SmallFont(StyleFont("PLUG_TITLE")),
      LargeFont(StyleFont("PLUG_STDFONT")) {
  // Stored directly, because the setter compares with the previous value and asks for a layout.
  PixelMode.value = true;
  // Goes through the setter, which replaces both edge colours given above.
  BorderColor = StyleColor("PLUG_FRAME");
  // The table holds the address only; the control's destructor releases it.
  control_id_ =
      HandleTable::Instance().Add(HandleKind::kPanel, std::shared_ptr<void>(this, [](void*) {}));
}

// From here on the id must not lead to this object; the panel's mouse code relies on that to
// notice a control destroyed by its own handler.
QorControl::~QorControl() { HandleTable::Instance().Release(control_id_, HandleKind::kPanel); }

// Gives null when the table has no panel entry under the id, as the callback then does not run.
QorControl* QorControl::FromId(qor_platform::HandleId id) {
  QorControl* found = nullptr;
  HandleTable::Instance().Visit(id, HandleKind::kPanel,
                                [&found](void* object) { found = static_cast<QorControl*>(object); });
  return found;
}

void QorControl::Create(unsigned id, mfc::CSize size, DockStyles::EnumType dock, unsigned style) {
  Create(id, mfc::CRect(0, 0, size.cx, size.cy), dock, style);
}

// Style and dock are stored without their change hooks; OnCreate comes last, so an override finds
// id, style, rectangle and dock in place.
void QorControl::Create(unsigned id, mfc::CRect rect, DockStyles::EnumType dock, unsigned style) {
  id_ = id;
  style_ = style;
  ControlRect = rect;
  Dock = dock;
  OnCreate();
}

bool QorControl::ParseProperty(mfc::CString name, mfc::CString value) {
  return ParseControlProperty(this, name, value);
}

// Identity and tree.

bool QorControl::IsObject(const char* name) {
  // Follows the chain of base classes, so a class derived from QorPanel also answers to
  // "QorPanel"; the static casts after such a test depend on it.
  if (!name) return false;
  for (QorControl* c = this; c; c = c->GetBaseObject())
    if (std::strcmp(c->class_name(), name) == 0) return true;
  return false;
}

// A control without a parent is its own top, so this does not return null.
QorControl* QorControl::TopMost() {
  QorControl* c = this;
  while (c->parent_) c = c->parent_;
  return c;
}

PanelContext* QorControl::TopContext() { return TopMost()->context_; }

QorPanel* QorControl::GetTopPanel() {
  QorControl* top = TopMost();
  // The top may be a plain control that has not been put into a panel yet.
  return top->IsObject("QorPanel") ? static_cast<QorPanel*>(top) : nullptr;
}

IQorPlugin* QorControl::GetPlugin() {
  QorControl* top = TopMost();
  return top->IsObject("QorPanel") ? top->plugin_ : nullptr;
}

QorPanelDataman& QorControl::Dataman() {
  PanelContext* context = TopContext();
  if (context && context->dataman) return *context->dataman;
  // Controls with no data manager above them all share this one, so callers get a valid reference
  // in either case.
  static QorPanelDataman shared(nullptr);
  return shared;
}

mfc::CSize QorControl::GetDCSize() { return mfc::CSize(paint_width_, paint_height_); }

// Style.

void QorControl::SetStyle(unsigned style) {
  // An unchanged style costs neither the hook nor a layout.
  if (style == style_) return;
  style_ = style;
  OnStyleChanged();
  UpdateLayout();
}
void QorControl::AddStyle(unsigned bits) { SetStyle(style_ | bits); }
void QorControl::RemoveStyle(unsigned bits) { SetStyle(style_ & ~bits); }

// Capture and cursor.

void QorControl::SetCapture(QorControl* control) {
  // Null does not end a capture; that is what ReleaseCapture is for.
  if (!control || control->IsObject("QorPanel")) return;
  if (PanelContext* context = TopContext()) context->captured = control;
}

void QorControl::ReleaseCapture() {
  if (PanelContext* context = TopContext()) context->captured = nullptr;
}

void QorControl::SetCursor(uint32_t cursor_id) {
  QorControl* top = TopMost();
  // Tells the top panel's mouse handler not to put the arrow back at the end of this event.
  if (top->IsObject("QorPanel") && top->context_) top->context_->cursor_set = true;
  win::SetCursor(win::LoadCursor(cursor_id));
}

// Coordinates.

void QorControl::PaintToScreen(mfc::CPoint& p) {
  // Paint coordinates start at the view's corner: with the view at (100, 50), the point (5, 5)
  // becomes (105, 55) in the container window and then goes to the screen. Without a window the
  // last step is left out.
  const mfc::CRect plugin = PluginRect;
  p.Offset(plugin.left, plugin.top);
  if (win::HWND view = GetPluginView()) win::ClientToScreen(view, &p);
}

void QorControl::ScreenToPaint(mfc::CPoint& p) {
  // The steps of PaintToScreen in reverse order: the window first, then the view's corner.
  if (win::HWND view = GetPluginView()) win::ScreenToClient(view, &p);
  const mfc::CRect plugin = PluginRect;
  p.Offset(-plugin.left, -plugin.top);
}

// Towards the view and its container.

IQorObject* QorControl::PluginObject() {
  if (!GetTopPanel()) return nullptr;
  IQorPlugin* plugin = GetPlugin();
  if (!plugin) return nullptr;
  void* out = nullptr;
  if (plugin->QueryInterface(IID_IQorObject, &out) < 0 || !out) return nullptr;
  IQorObject* object = static_cast<IQorObject*>(out);
  // The reference is given back at once, so callers get a borrowed pointer: they must not release
  // it or keep it.
  object->Release();  // the view outlives the call
  return object;
}

IQorObject* QorControl::ContainerObject() {
  IQorObject* object = PluginObject();
  if (!object) return nullptr;
  const char* path = obj_system::ObjectManager::GetPathByIns(object);
  if (!path) return nullptr;
  const std::string text(path);
  // The container's path is the object's path without its last part: "a\b\c" gives "a\b". The
  // search has to know GBK, where the second byte of a character can equal a backslash.
  const size_t cut = qor_platform::GbkFindLast(text, '\\');
  if (cut == std::string::npos) return nullptr;
  return obj_system::ObjectManager::GetInsByPath(text.substr(0, cut).c_str());
}

win::HWND QorControl::GetPluginView() {
  IQorObject* container = ContainerObject();
  if (!container) return nullptr;
  Value result;
  if (!Send(container, "OnCommand_GetContainerHwnd", {}, &result)) return nullptr;
  // A result that cannot be read as an integer counts as no window.
  try {
    return reinterpret_cast<win::HWND>(static_cast<intptr_t>(result.Int()));
  } catch (...) {
    return nullptr;
  }
}

void QorControl::RedrawPlugin() {
  QorPanel* top = GetTopPanel();
  IQorObject* container = ContainerObject();
  // Without a top panel or a container there is nobody to ask, and the request is dropped.
  if (!top || !container) return;
  Send(container, "OnCommand_PluginRedraw", {Value(static_cast<int>(top->PluginId()))}, nullptr);
}

bool QorControl::NotifyPlugin(const mfc::CString& function, const std::vector<Value>& params) {
  IQorObject* object = PluginObject();
  if (!object) return false;
  return Send(object, function, params, nullptr);
}

// Starts at the parent, not at the control itself, and stops at the first panel that handles the
// command. The view gets the control's id instead of a pointer; FromId turns it back into the
// control.
bool QorControl::SendCommand(ControlCommands::EnumType cmd, unsigned wParam, int32_t lParam) {
  for (QorPanel* p = parent_; p; p = p->parent_)
    if (p->HandleControlCommand(this, cmd, wParam, lParam)) return true;
  return NotifyPlugin("HandleControlCommand",
                      {Value(static_cast<int>(control_id_)), Value(static_cast<int>(cmd)),
                       Value(static_cast<int>(wParam)), Value(lParam)});
}

void QorControl::SendQorCommand(const mfc::CString& text) {
  Value param(text.GetString());
  std::vector<Value*> params{&param};
  cmd_system::CmdInvokeProxy proxy(nullptr);
  proxy.SendCommand("QOR2", "CTorvaneApp", "AddQorCommand", &params, nullptr,
                    cmd_system::CmdInvokeProxy::kInfinite);
}

// Property accessors.

mfc::CRect QorControl::_GetPaintRect() {
  // A hidden control reports an empty rectangle whatever its paint fields hold, so drawing and hit
  // tests pass over it without looking at the style.
  if (!(style_ & kStyleVisible)) return mfc::CRect(0, 0, 0, 0);
  return mfc::CRect(paint_x_, paint_y_, paint_x_ + paint_width_, paint_y_ + paint_height_);
}

mfc::CRect QorControl::_GetControlRect() {
  return mfc::CRect(control_x_, control_y_, control_x_ + control_width_, control_y_ + control_height_);
}

void QorControl::_SetControlRect(mfc::CRect r) {
  const mfc::CRect old = _GetControlRect();
  control_x_ = r.left;
  control_y_ = r.top;
  control_width_ = r.right - r.left;
  control_height_ = r.bottom - r.top;
  // A control bound to a view has no parent to lay it out, so its paint rectangle follows the
  // requested one directly.
  if (plugin_) {
    paint_x_ = control_x_;
    paint_y_ = control_y_;
    paint_width_ = control_width_;
    paint_height_ = control_height_;
  }
  // Setting the same rectangle again asks for no layout.
  if (!(old == r)) UpdateLayout();
}

bool QorControl::_GetPixelMode() { return PixelMode.value; }
void QorControl::_SetPixelMode(bool v) {
  const bool changed = PixelMode.value != v;
  // Stored before the layout runs, since the parent's layout reads the mode.
  PixelMode.value = v;
  if (changed) UpdateLayout();
}

// Reads the left and top colour only; the right and bottom one differs if BorderColorRB was set on
// its own.
gdi::COLORREF QorControl::_GetBorderColor() { return BorderColorLT; }
void QorControl::_SetBorderColor(gdi::COLORREF c) { BorderColorLT = BorderColorRB = c; }

bool QorControl::_GetVisible() { return (style_ & kStyleVisible) != 0; }
void QorControl::_SetVisible(bool v) {
  // Removing the bit first makes setting true on a visible control a style change too, so the hook
  // and the layout run again.
  RemoveStyle(kStyleVisible);
  if (v) AddStyle(kStyleVisible);
}

mfc::CString QorControl::_GetName() { return name_; }
void QorControl::_SetName(mfc::CString s) {
  // The first non-empty name stays; later ones are ignored.
  if (name_.IsEmpty()) name_ = s;
}

bool QorControl::_GetAutoLayout() {
  PanelContext* context = TopContext();
  // False without a context, so a control outside a view's tree asks for no layout.
  return context && context->auto_layout;
}
void QorControl::_SetAutoLayout(bool v) {
  if (PanelContext* context = TopContext()) context->auto_layout = v;
}

mfc::CRect QorControl::_GetPluginRect() {
  QorControl* top = TopMost();
  // Describes the whole view, whichever of its controls is asked.
  mfc::CRect r = top->_GetControlRect();
  if (top->context_) r.OffsetRect(top->context_->plugin_origin);
  return r;
}
void QorControl::_SetPluginRect(mfc::CRect r) {
  QorControl* top = TopMost();
  // The position goes into the context and the top panel itself starts at 0, 0: (100, 50, 400,
  // 250) gives the origin (100, 50) and a panel of 300 by 200.
  if (top->context_) top->context_->plugin_origin = mfc::CPoint(r.left, r.top);
  top->ControlRect = mfc::CRect(0, 0, r.right - r.left, r.bottom - r.top);
}

mfc::CPoint QorControl::_GetLocation() {
  // Reads where the layout put the control, while the setter changes the requested place; for a
  // docked control the two can differ. Size works the same way.
  const mfc::CRect r = _GetPaintRect();
  return mfc::CPoint(r.left, r.top);
}
void QorControl::_SetLocation(mfc::CPoint p) {
  ControlRect = mfc::CRect(p.x, p.y, p.x + control_width_, p.y + control_height_);
}

mfc::CSize QorControl::_GetSize() {
  const mfc::CRect r = _GetPaintRect();
  return mfc::CSize(r.Width(), r.Height());
}
void QorControl::_SetSize(mfc::CSize s) {
  ControlRect = mfc::CRect(control_x_, control_y_, control_x_ + s.cx, control_y_ + s.cy);
}

// Layout and drawing.

void QorControl::UpdateLayout() {
  // The batch is asked only once a layout is really due; if it takes the request, the parent is
  // laid out when the batch closes.
  if (_GetAutoLayout() && parent_ && !LayoutBatch::Defer(parent_)) parent_->RecalcLayout();
}

void QorControl::OnDraw(mfc::CDC* dc) {
  const mfc::CRect r = _GetPaintRect();
  if (r.Width() == 0 || r.Height() == 0) return;
  DrawBackground(dc);
  DrawContent(dc);
  DrawBorder(dc);
}

void QorControl::DrawBackground(mfc::CDC* dc) {
  // 0xFFFFFFFF means no fill, so whatever is already drawn shows through.
  if (BackColor == 0xFFFFFFFF) return;
  const mfc::CRect r = _GetPaintRect();
  dc->FillSolidRect(&r, BackColor);
}

void QorControl::DrawContent(mfc::CDC* dc) { DrawTextA(dc); }

void QorControl::DrawBorder(mfc::CDC* dc) {
  if (!(style_ & kStyleBorder)) return;
  const mfc::CRect r = _GetPaintRect();
  mfc::CPen lt(gdi::PS_SOLID, 1, BorderColorLT);
  mfc::CPen rb(gdi::PS_SOLID, 1, BorderColorRB);
  mfc::CPen* old = nullptr;
  if (BorderColorLT != 0xFFFFFFFF) {
    old = dc->SelectObject(&lt);
    // LineTo leaves out its end point. In a 10 by 10 rectangle at 0, 0 this path covers the left
    // column and the top row up to x = 9.
    dc->MoveTo(r.left, r.bottom - 1);
    dc->LineTo(r.left, r.top);
    dc->LineTo(r.right, r.top);
  }
  if (BorderColorRB != 0xFFFFFFFF) {
    mfc::CPen* before = dc->SelectObject(&rb);
    // Keeps the pen that was selected before either of ours; both local pens are destroyed on
    // return and must not stay selected.
    if (!old) old = before;
    // Runs along the bottom and up the right side, stopping one pixel below the top, so the corner
    // (9, 0) keeps the left and top colour.
    dc->MoveTo(r.left, r.bottom - 1);
    dc->LineTo(r.right - 1, r.bottom - 1);
    dc->LineTo(r.right - 1, r.top);
  }
  if (old) dc->SelectObject(old);
}

// Puts back mode, colour and font afterwards, since the device context is shared by the controls
// drawn next. Without a SmallFont the font already selected is used.
void QorControl::DrawCaption(mfc::CDC* dc, const mfc::CString& text, gdi::COLORREF colour, mfc::CRect r,
                             unsigned format) {
  const int old_mode = dc->SetBkMode(gdi::TRANSPARENT);
  mfc::CFont* old_font = SmallFont ? dc->SelectObject(const_cast<mfc::CFont*>(SmallFont)) : nullptr;
  const gdi::COLORREF old_color = dc->SetTextColor(colour);
  dc->DrawText(text, &r, format);
  dc->SetTextColor(old_color);
  if (old_font) dc->SelectObject(old_font);
  dc->SetBkMode(old_mode);
}

void QorControl::DrawTextA(mfc::CDC* dc) {
  if (TextColor == 0xFFFFFFFF) return;
  mfc::CRect r = _GetPaintRect();
  // TextAlign doubles as a DrawText flag, 1 being centred; text aligned otherwise keeps 2 pixels
  // from the edges.
  if (TextAlign != 1) r.DeflateRect(2, 0);
  DrawCaption(dc, Text, TextColor, r,
              static_cast<unsigned>(TextAlign) | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
}

void QorControl::OrientByDock() {
  // An orientation given explicitly wins over the dock side.
  if (style_ & (kStyleHorizontal | kStyleVertical)) return;
  if (Dock == DockStyles::Left || Dock == DockStyles::Right)
    style_ |= kStyleVertical;
  else if (Dock == DockStyles::Top || Dock == DockStyles::Bottom)
    style_ &= ~kStyleVertical;
}

// Goes through SetStyle, so unlike OrientByDock a change here runs the hook and the layout.
void QorControl::SetStyleBits(unsigned bits, bool on) {
  if (on)
    AddStyle(bits);
  else
    RemoveStyle(bits);
}

}  // namespace qor_skin
