// QorControl: the root of the windowless, owner-drawn controls. A control
// is a rectangle inside a view's bitmap: it paints itself into the view's
// DC, takes the mouse and key events its panel routes to it, and reaches
// its view and the view's container only by named commands through the
// object tree. Controls form a tree under panels (QorPanel); the top panel
// bound to a view owns the tree's PanelContext.
//
// Classes are told apart by name: class_name, GetBaseObject and
// CreateBaseObject follow the class chain and IsObject walks it, so every
// class derived from here declares itself with QOR_CONTROL_CLASS.
//
// Ownership: a panel owns its children from insertion to its own end or
// their Remove with destroy; a control is taken out of its panel before
// anyone but the panel deletes it. Each control holds a handle-table id
// (kind panel) for its lifetime: commands name it by that id, never by
// its address (FromId finds it again).
//
// Failures: without a view, an IQorObject, a container or a successful
// send, GetPluginView gives null, RedrawPlugin and SendQorCommand do
// nothing and NotifyPlugin and SendCommand give false. A colour of
// 0xFFFFFFFF draws nothing. UI thread only; no locks.
#pragma once

#include <cstdint>
#include <vector>

#include "core/client/qor_plugin.h"
#include "core/value/value.h"
#include "platform/gdi/gdi_types.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/gdi_object.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/string.h"
#include "platform/win/handle_table.h"
#include "platform/win/window_types.h"
#include "qor_skin_export.h"
#include "skin/controls/control_types.h"
#include "skin/controls/panel_context.h"
#include "skin/controls/qor_property.h"

class IQorObject;

namespace qor_skin {

class QorPanel;
class QorPanelDataman;

// The class identity of a control class: its name, a process-wide instance
// of its base (made on first use, destroyed at exit) and new instances of it.
#define QOR_CONTROL_CLASS(Class, Base)                                                     \
 public:                                                                                   \
  static const char* class_name(int) { return #Class; }                                    \
  const char* class_name() override { return #Class; }                                     \
  ::qor_skin::QorControl* GetBaseObject() override {                                       \
    static ::qor_skin::QorControl* const instance = ::qor_skin::KeepUntilExit(new Base()); \
    return instance;                                                                       \
  }                                                                                        \
  ::qor_skin::QorControl* CreateBaseObject() override { return new Base(); }

class QorControl;
// Keeps a control alive until the process exits and returns it.
QOR_SKIN_API QorControl* KeepUntilExit(QorControl* control);

class QOR_SKIN_API QorControl {
 public:
  QorControl();
  QorControl(const QorControl&) = delete;
  QorControl& operator=(const QorControl&) = delete;

  // Properties, bound to the accessors below.
  QorProperty<QorControl, mfc::CRect> PaintRect;  // read-only
  QorProperty<QorControl, mfc::CRect> ControlRect;
  QorProperty<QorControl, bool> PixelMode;  // keeps its value in its slot
  QorProperty<QorControl, gdi::COLORREF> BorderColor;
  QorProperty<QorControl, bool> Visible;
  QorProperty<QorControl, mfc::CString> Name;
  QorProperty<QorControl, bool> AutoLayout;
  QorProperty<QorControl, mfc::CRect> PluginRect;
  QorProperty<QorControl, mfc::CPoint> Location;
  QorProperty<QorControl, mfc::CSize> Size;

  // Fields the views set directly.
  mfc::CString Text;
  int UserParam = 0;
  int UserData = 0;
  DockStyles::EnumType Dock = DockStyles::None;
  int TextAlign = 1;  // 0 DT_LEFT, 1 DT_CENTER, 2 DT_RIGHT
  gdi::COLORREF BackColor;
  gdi::COLORREF TextColor;
  gdi::COLORREF HilightTextColor;
  gdi::COLORREF BorderColorLT;
  gdi::COLORREF BorderColorRB;
  const mfc::CFont* Font;  // the style manager's
  const mfc::CFont* SmallFont;
  const mfc::CFont* LargeFont;

  // The virtual operations, in their order.
  static const char* class_name(int) { return "QorControl"; }
  virtual const char* class_name() { return "QorControl"; }
  virtual QorControl* GetBaseObject() { return nullptr; }
  virtual QorControl* CreateBaseObject() { return nullptr; }
  virtual ~QorControl();
  virtual void Create(unsigned id, mfc::CSize size, DockStyles::EnumType dock, unsigned style);
  virtual void Create(unsigned id, mfc::CRect rect, DockStyles::EnumType dock, unsigned style);
  virtual void OnCreate() {}
  virtual void OnDraw(mfc::CDC* dc);
  virtual void OnSize() {}
  virtual bool OnMouseEvent(const _DMouseEvent*) { return false; }
  virtual bool OnKeyEvent(const _DKeyEvent*) { return false; }
  virtual void OnStyleChanged() {}
  virtual bool OnMouseEnter(const _DMouseEvent*) { return false; }
  virtual void OnMouseLeave(const _DMouseEvent*) {}
  // Layout-script properties (skin/script/layout_script.h); false for an
  // unknown name.
  virtual bool ParseProperty(mfc::CString name, mfc::CString value);
  virtual void DrawBackground(mfc::CDC* dc);
  virtual void DrawContent(mfc::CDC* dc);
  virtual void DrawBorder(mfc::CDC* dc);
  virtual void DrawTextA(mfc::CDC* dc);
  virtual void UpdateLayout();

  // Identity and tree.
  unsigned ID() const { return id_; }
  QorPanel* GetParent() const { return parent_; }
  unsigned GetStyle() const { return style_; }
  // Exact, case-sensitive, along the class chain.
  bool IsObject(const char* name);
  QorPanel* GetTopPanel();
  IQorPlugin* GetPlugin();
  mfc::CSize GetDCSize();
  // The top panel's request manager; without one, a process-wide manager
  // that belongs to no panel and never sends.
  QorPanelDataman& Dataman();

  // The control's handle-table id, and the live control of an id (null for
  // an unknown one). Both on the UI thread.
  qor_platform::HandleId ControlId() const { return control_id_; }
  static QorControl* FromId(qor_platform::HandleId id);

  void SetStyle(unsigned style);
  void AddStyle(unsigned bits);
  void RemoveStyle(unsigned bits);

  // Capture and cursor, recorded at the top panel's context.
  void SetCapture(QorControl* control);
  void ReleaseCapture();
  // A system cursor (win::IDC_*).
  void SetCursor(uint32_t cursor_id);

  void PaintToScreen(mfc::CPoint& p);
  void ScreenToPaint(mfc::CPoint& p);

  // Towards the view and its container, synchronous.
  win::HWND GetPluginView();
  void RedrawPlugin();
  bool NotifyPlugin(const mfc::CString& function, const std::vector<qor_value::Value>& params);
  bool SendCommand(ControlCommands::EnumType cmd, unsigned wParam, int32_t lParam);
  void SendQorCommand(const mfc::CString& text);

  // Accessors of the properties.
  mfc::CRect _GetPaintRect();
  mfc::CRect _GetControlRect();
  void _SetControlRect(mfc::CRect r);
  bool _GetPixelMode();
  void _SetPixelMode(bool v);
  gdi::COLORREF _GetBorderColor();
  void _SetBorderColor(gdi::COLORREF c);
  bool _GetVisible();
  void _SetVisible(bool v);
  mfc::CString _GetName();
  void _SetName(mfc::CString s);
  bool _GetAutoLayout();
  void _SetAutoLayout(bool v);
  mfc::CRect _GetPluginRect();
  void _SetPluginRect(mfc::CRect r);
  mfc::CPoint _GetLocation();
  void _SetLocation(mfc::CPoint p);
  mfc::CSize _GetSize();
  void _SetSize(mfc::CSize s);

 protected:
  // The top-most control, and its context (null without one).
  QorControl* TopMost();
  PanelContext* TopContext();
  // The object of the bound view, and its container in the object tree.
  IQorObject* PluginObject();
  IQorObject* ContainerObject();
  // Text in SmallFont, transparent, in that colour; the DC's colour, font and
  // mode are put back.
  void DrawCaption(mfc::CDC* dc, const mfc::CString& text, gdi::COLORREF colour, mfc::CRect r,
                   unsigned format);
  // Without Horizontal or Vertical set, docked left or right means Vertical
  // and docked top or bottom not (no hooks run).
  void OrientByDock();
  // Sets or clears style bits through SetStyle.
  void SetStyleBits(unsigned bits, bool on);

  // Where the layout put the control, in the view's bitmap.
  int paint_x_ = 0, paint_y_ = 0, paint_width_ = 0, paint_height_ = 0;
  // The requested geometry the layout reads.
  int control_x_ = 0, control_y_ = 0, control_width_ = 100, control_height_ = 100;
  unsigned style_ = kStyleDefault;
  unsigned id_ = 0;
  IQorPlugin* plugin_ = nullptr;  // a top panel's view, not owned
  QorPanel* parent_ = nullptr;
  PanelContext* context_ = nullptr;  // a top panel's, owned by it

 private:
  friend class QorPanel;
  friend struct ControlTestAccess;  // the tests' look at the context

  mfc::CString name_;
  qor_platform::HandleId control_id_ = 0;
};

}  // namespace qor_skin
