// The stand-ins of a view and its host for the control tests, in qor_core's
// real object tree: a container object "TestHost" that owns a platform
// window and answers the container's three commands, and a view object
// "TestHost\view" that records "HandleControlCommand". The test's own
// thread is the UI thread: it owns the window and the scheduler runs its
// synchronous local commands inline there.
//
// Mouse messages injected into the window (InjectMouse) become
// _DMouseEvents in the view's coordinates, as the host makes them, and go
// to the view's top panel; painting draws the top panel into an off-screen
// surface copied to the window's surface. Every test runs in a process of
// its own (the style manager and the scheduler are process-wide), with a
// style of its own: the test face "Qor Test" (6 x 12 boxes) and plain
// colours.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/client/feed_hub.h"
#include "core/client/qor_plugin.h"
#include "core/client/quiet_view.h"
#include "core/command/cmd_scheduler.h"
#include "core/object/func_info.h"
#include "core/object/object_manager.h"
#include "core/object/qor_base_object.h"
#include "core/tests/owned_object.h"
#include "core/value/value.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/call_log.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/dc.h"
#include "platform/win/input.h"
#include "platform/win/message_ids.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "skin/controls/qor_panel.h"
#include "skin/draw/memo_dc.h"
#include "skin/style/qor_style_mgr.h"
#include "skin/style/tests/style_tree.h"

namespace qor_skin {

struct ControlTestAccess {
  static PanelContext* Context(QorControl* c) { return c->TopContext(); }
};

}  // namespace qor_skin

namespace skin_test {

using qor_value::Value;

inline qor_skin::PanelContext* ContextOf(qor_skin::QorControl* c) {
  return qor_skin::ControlTestAccess::Context(c);
}

// The colours of the tests' style.
constexpr gdi::COLORREF kBack = 0x00202020, kText = 0x00E0E0E0, kHilight = 0x0000FFFF,
                        kFrame = 0x00808080, kTitleBack = 0x00400000;

struct ControlCall {
  qor_platform::HandleId control;
  int command;
  int wparam;
  int lparam;
};

// An object of the tree whose reference count never deletes it.
using TreeObject = qor_core_test::OwnedObject;

// The view: an object of the tree with the view interface.
class TestView : public TreeObject, public qor_core::QuietView {
 public:
  TestView() { SetTemplateName("CTestView"); }
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    if (out && com::IsEqualIID(iid, IID_IQorPlugin)) {
      *out = static_cast<IQorPlugin*>(this);
      AddRef();
      return com::S_OK;
    }
    return TreeObject::QueryInterface(iid, out);
  }
  com::ULONG AddRef() override { return TreeObject::AddRef(); }
  com::ULONG Release() override { return TreeObject::Release(); }

  void HandleControlCommand(int count, Value* p, Value* result) {
    if (count == 4)
      calls.push_back({static_cast<qor_platform::HandleId>(p[0].Int()), static_cast<int>(p[1].Int()),
                       static_cast<int>(p[2].Int()), static_cast<int>(p[3].Int())});
    *result = 1;
  }
  const obj_system::Func_Map* GetInvokeMap() override;

  // The data operations record what arrives.
  void OnData(table_t** table, void* user) override { Note(false, table, user); }
  void OnAsyncData(table_t** table, void* user) override { Note(true, table, user); }

  struct Answer {
    bool first;  // OnAsyncData, else OnData
    intptr_t user;
  };
  std::vector<ControlCall> calls;
  std::vector<Answer> answers;  // on the thread that runs the callbacks

 private:
  void Note(bool first, table_t**, void* user) {
    answers.push_back({first, reinterpret_cast<intptr_t>(user)});
  }
};

class TestContainer : public TreeObject {
 public:
  TestContainer() { SetTemplateName("CTestHost"); }
  void GetContainerHwnd(int, Value*, Value* result) {
    *result = static_cast<int>(reinterpret_cast<intptr_t>(window));
  }
  void PluginRedraw(int, Value* p, Value*) {
    redraws.push_back(static_cast<qor_platform::HandleId>(p[0].Int()));
    win::InvalidateRect(window, nullptr, win::FALSE);
  }
  void SetCapture(int, Value* p, Value*) {
    captures.push_back(static_cast<qor_platform::HandleId>(p[0].Int()));
    win::SetCapture(window);
  }
  const obj_system::Func_Map* GetInvokeMap() override;

  win::HWND window = nullptr;
  std::vector<qor_platform::HandleId> redraws;
  std::vector<qor_platform::HandleId> captures;
};

// clang-format off
inline const char kOneInt[] = {static_cast<char>(qor_value::kInt), 0};
inline const char kFourInts[] = {static_cast<char>(qor_value::kInt), static_cast<char>(qor_value::kInt),
                                 static_cast<char>(qor_value::kInt), static_cast<char>(qor_value::kInt), 0};
inline const obj_system::Func_Info kViewMethods[] = {
    {1, qor_value::kInt, 1, "HandleControlCommand", kFourInts, "Control@Command@wParam@lParam", "控件命令", 0,
     obj_system::kHandler<&TestView::HandleControlCommand>},
};
inline const obj_system::Func_Info kHostMethods[] = {
    {1, qor_value::kInt, 1, "OnCommand_GetContainerHwnd", "", "", "窗口", 0,
     obj_system::kHandler<&TestContainer::GetContainerHwnd>},
    {1, qor_value::kNull, 2, "OnCommand_PluginRedraw", kOneInt, "pPlugin", "重画", 0,
     obj_system::kHandler<&TestContainer::PluginRedraw>},
    {1, qor_value::kNull, 3, "OnCommand_SetCapture", kOneInt, "pPlugin", "捕获", 0,
     obj_system::kHandler<&TestContainer::SetCapture>},
};
// clang-format on

inline const obj_system::Func_Map* TestView::GetInvokeMap() {
  static const obj_system::Func_Map map{0, kViewMethods, 1};
  return &map;
}
inline const obj_system::Func_Map* TestContainer::GetInvokeMap() {
  static const obj_system::Func_Map map{0, kHostMethods, 3};
  return &map;
}

// The style of the tests, loaded before any control is made.
class ControlStyle : public StyleTree {
 protected:
  ControlStyle() {
    Write("cfg/system/qor_skin/style.xml", R"(<styles>
  <style name="TEST" default="1"><colorfont file="test.xml"/><img file="images.xml"/></style>
</styles>)");
    Write("cfg/system/qor_skin/test.xml", R"(<globals><colors>
  <color name="PLUG_BGCOLOR" value="0x00202020"/>
  <color name="PLUG_TEXT" value="0x00E0E0E0"/>
  <color name="TEXTHILIGHT" value="0x0000FFFF"/>
  <color name="PLUG_FRAME" value="0x00808080"/>
  <color name="PLUG_TITLE_BGCOLOR" value="0x00400000"/>
</colors><fonts>
  <font qorfontname="PLUG_TITLE" facename="Qor Test" height="-12"/>
  <font qorfontname="PLUG_STDFONT" facename="Qor Test" height="-12"/>
  <font qorfontname="DEFAULT" facename="Qor Test" height="-12"/>
</fonts></globals>)");
    Write("cfg/system/qor_skin/images.xml", "<images/>");
    EXPECT_EQ(qor_skin::QorStyleMgr::GetInstance()->InitStyleMgr(), 1);
  }
};

// The host: window, container and view in the tree, and the view's top
// panel of width x height at the origin of the window.
class ControlHarness : public ControlStyle {
 protected:
  // The message the data proxy's answers come with, as the host's.
  static constexpr win::UINT kFeedHubMessage = 1125;

  explicit ControlHarness(int width = 200, int height = 100, int timer_period = 0) {
    win::WNDCLASS wc{};
    wc.style = win::CS_DBLCLKS;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "qor_skin_test_host";
    win::RegisterClass(&wc);
    window_ = win::CreateWindowEx(0, "qor_skin_test_host", "default_cmd_window", 0, 0, 0, width, height,
                                  nullptr, 0, nullptr, nullptr);
    Instance() = this;
    win::ShowWindow(window_, win::SW_SHOW);
    // A second press at the same point is a double click however loaded the machine is.
    win::SetDoubleClickTime(60000);
    EXPECT_TRUE(cmd_system::CmdScheduler::GetInstance()->Init(window_,
                                                              cmd_system::CmdScheduler::kCommandMessage));
    host_.window = window_;
    EXPECT_TRUE(Tree()->AddNode(static_cast<IQorObject*>(nullptr), &host_, "TestHost"));
    EXPECT_TRUE(Tree()->AddNode(&host_, &view_, "view"));
    top_ = std::make_unique<qor_skin::QorPanel>(&view_, timer_period);
    top_->PluginRect = mfc::CRect(0, 0, width, height);
  }
  ~ControlHarness() override {
    top_.reset();
    Tree()->DelNode(&host_);
    cmd_system::CmdScheduler::GetInstance()->UnInit();
    Instance() = nullptr;
    win::DestroyWindow(window_);
  }

  static obj_system::ObjectManager* Tree() { return obj_system::ObjectManager::GetInstance(); }

  // Handles everything queued for the window.
  void Pump() {
    win::MSG m;
    while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
  }
  void Mouse(win::UINT message, int x, int y, win::UINT keys = 0, int wheel = 0) {
    EXPECT_TRUE(qor_platform::InjectMouse(window_, message, win::POINT{x, y}, keys, wheel));
    Pump();
  }
  // Handles messages until the condition holds (or 30 s).
  bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      Pump();
      win::Sleep(10);
    }
    return done();
  }
  void Click(int x, int y) {
    Mouse(win::WM_LBUTTONDOWN, x, y, win::MK_LBUTTON);
    Mouse(win::WM_LBUTTONUP, x, y);
  }
  // The commands the view got, as (command, wParam, lParam) of the control.
  std::vector<ControlCall> CallsOf(const qor_skin::QorControl* c) const {
    std::vector<ControlCall> out;
    for (const ControlCall& call : view_.calls)
      if (call.control == c->ControlId()) out.push_back(call);
    return out;
  }
  std::vector<int> Commands() const {
    std::vector<int> out;
    for (const ControlCall& call : view_.calls) out.push_back(call.command);
    return out;
  }

  // Paints the top panel as the host does and returns the window's pixels.
  gdi::Bitmap Paint() {
    win::InvalidateRect(window_, nullptr, win::FALSE);
    Pump();
    gdi::Bitmap pixels(0, 0);
    EXPECT_TRUE(qor_platform::CopyWindowPixels(window_, &pixels));
    return pixels;
  }

  win::HWND window_ = nullptr;
  std::shared_ptr<qor_platform::CallLog> paint_log_;  // the view's drawing calls when set
  int paints_ = 0;
  TestContainer host_;
  TestView view_;
  std::unique_ptr<qor_skin::QorPanel> top_;

 private:
  static ControlHarness*& Instance() {
    static ControlHarness* instance = nullptr;
    return instance;
  }

  void DrawView(win::HWND hwnd) {
    win::PAINTSTRUCT ps{};
    win::HDC hdc = win::BeginPaint(hwnd, &ps);
    if (hdc && top_) {
      mfc::CDC dc;
      dc.Attach(hdc);
      const mfc::CRect r = top_->PluginRect;
      qor_skin::CMemoDC memory(&dc, r.Width(), r.Height(), 0x00FFFFFF);
      if (paint_log_) qor_platform::SetDcCallLog(memory.m_hDC, paint_log_);
      top_->OnDraw(&memory);
      if (paint_log_) qor_platform::SetDcCallLog(memory.m_hDC, nullptr);
      ++paints_;
      dc.BitBlt(r.left, r.top, r.Width(), r.Height(), &memory, 0, 0, gdi::SRCCOPY);
      dc.Detach();
    }
    win::EndPaint(hwnd, &ps);
  }

  // The host's translation of the window's mouse messages.
  bool ToEvent(win::UINT message, win::WPARAM w, win::LPARAM l) {
    if (!top_) return false;
    _DMouseEvent e{};
    const mfc::CRect r = top_->PluginRect;
    win::POINT at{win::GET_X_LPARAM(l), win::GET_Y_LPARAM(l)};
    if (message == win::WM_MOUSEWHEEL)
      win::ScreenToClient(window_, &at);  // the wheel's point is on the screen
    e.x = at.x - r.left;
    e.y = at.y - r.top;
    e.count = 1;
    e.shift = (w & win::MK_SHIFT) ? 1 : 0;
    e.control = (w & win::MK_CONTROL) ? 1 : 0;
    switch (message) {
      case win::WM_MOUSEMOVE: e.type = qor_skin::kMouseMove; break;
      case win::WM_LBUTTONDOWN: e.type = qor_skin::kMouseLeftDown; break;
      case win::WM_LBUTTONDBLCLK: e.type = qor_skin::kMouseLeftDown, e.count = 2; break;
      case win::WM_LBUTTONUP: e.type = qor_skin::kMouseLeftUp; break;
      case win::WM_RBUTTONDOWN: e.type = qor_skin::kMouseRightDown; break;
      case win::WM_RBUTTONUP: e.type = qor_skin::kMouseRightUp; break;
      case win::WM_MOUSEWHEEL:
        e.type = qor_skin::kMouseWheel, e.count = win::GET_WHEEL_DELTA_WPARAM(w);
        break;
      default: return false;
    }
    top_->OnMouseEvent(&e);
    // The container lets the capture go itself on the left release.
    if (message == win::WM_LBUTTONUP && win::GetCapture() == window_) win::ReleaseCapture();
    return true;
  }

  static win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM w, win::LPARAM l) {
    ControlHarness* self = Instance();
    if (self && message == win::WM_PAINT) {
      self->DrawView(hwnd);
      return 0;
    }
    if (self && self->ToEvent(message, w, l)) return 0;
    if (message == kFeedHubMessage) {
      qor_core::FeedHubHlp::GetInstance()->TransMsg(w, l);
      return 0;
    }
    if (message == cmd_system::CmdScheduler::kCommandMessage) {
      cmd_system::CmdScheduler::GetInstance()->ExecuteCommand(w, l);
      return 0;
    }
    return win::DefWindowProc(hwnd, message, w, l);
  }
};

}  // namespace skin_test
