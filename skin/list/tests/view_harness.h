// The test host of the scrolling, listing and popping controls: the
// control harness's window, container and tree, with a view that also
// lets a test draw what the list asks for (DrawRow, DrawCell) and a main
// window for the controls' timers. The tick clock stands still; a test
// moves it with Advance, which then runs the timers that are due.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/mfc/win_thread.h"
#include "platform/mfc/wnd.h"
#include "platform/win/clock.h"
#include "skin/controls/tests/control_harness.h"
#include "skin/style/style_list.h"

namespace skin_test {

// The view of these tests: records every HandleControlCommand like the
// control harness's view and hands it to `on_command` when set.
class DrawingView : public TestView {
 public:
  void OnControlCommand(int count, Value* p, Value* result) {
    HandleControlCommand(count, p, result);
    if (count == 4 && on_command) on_command(calls.back());
  }
  const obj_system::Func_Map* GetInvokeMap() override;

  std::function<void(const ControlCall&)> on_command;
};

// clang-format off
inline const obj_system::Func_Info kDrawingViewMethods[] = {
    {1, qor_value::kInt, 1, "HandleControlCommand", kFourInts, "Control@Command@wParam@lParam", "控件命令", 0,
     obj_system::kHandler<&DrawingView::OnControlCommand>},
};
// clang-format on

inline const obj_system::Func_Map* DrawingView::GetInvokeMap() {
  static const obj_system::Func_Map map{0, kDrawingViewMethods, 1};
  return &map;
}

class ViewHarness : public ControlHarness {
 protected:
  ViewHarness(int width, int height) : ControlHarness(width, height) {
    UseViewStyle();
    Tree()->DelNode(&view_);
    EXPECT_TRUE(Tree()->AddNode(&host_, &drawing_, "view"));
    top_ = std::make_unique<qor_skin::QorPanel>(&drawing_, 0);
    top_->PluginRect = mfc::CRect(0, 0, width, height);
    main_.Attach(window_);
    mfc::AfxGetThread()->m_pMainWnd = &main_;
    qor_platform::ScaleClock(qor_platform::ClockKind::kTick, 0);
  }
  ~ViewHarness() override {
    top_.reset();
    Tree()->DelNode(&drawing_);
    mfc::AfxGetThread()->m_pMainWnd = nullptr;
    main_.Detach();
    qor_platform::ResetClock(qor_platform::ClockKind::kTick);
  }

  // A second style of the test colours with what the scroll bars, the
  // tooltip and the check boxes read: their colours, the font "STD" and the
  // shipped style's bitmaps of the runtime tree.
  void UseViewStyle() {
    Write("cfg/system/qor_skin/style.xml", R"(<styles>
  <style name="TEST" default="1"><colorfont file="test.xml"/><img file="images.xml"/></style>
  <style name="VIEW"><colorfont file="view.xml"/><img file="view_images.xml"/></style>
</styles>)");
    Write("cfg/system/qor_skin/view.xml", R"(<globals><colors>
  <color name="PLUG_BGCOLOR" value="0x00202020"/>
  <color name="PLUG_TEXT" value="0x00E0E0E0"/>
  <color name="TEXTHILIGHT" value="0x0000FFFF"/>
  <color name="PLUG_FRAME" value="0x00808080"/>
  <color name="PLUG_TITLE_BGCOLOR" value="0x00400000"/>
  <color name="AXIS" value="0x000000C0"/>
  <color name="SCROLLBARTEXT" value="0x00606060"/>
  <color name="SCROLLBARLINE" value="0x00A0A0A0"/>
  <color name="SCROLLBARBACK" value="0x00101010"/>
  <color name="LINK" value="0x0000FF00"/>
  <color name="LINK_DONE" value="0x00FF00FF"/>
</colors><fonts>
  <font qorfontname="PLUG_TITLE" facename="Qor Test" height="-12"/>
  <font qorfontname="PLUG_STDFONT" facename="Qor Test" height="-12"/>
  <font qorfontname="DEFAULT" facename="Qor Test" height="-12"/>
  <font qorfontname="STD" facename="Qor Test" height="-12"/>
</fonts></globals>)");
    Write("cfg/system/qor_skin/view_images.xml", R"(<images>
  <image name="QOR_BTN" file="skin\default\btn.bmp"/>
  <image name="IMAGE_NOTSELECTED" file="skin\default\notselected.bmp" mask="0,128,128"/>
  <image name="IMAGE_SELECTED_DARK" file="skin\default\selected_dark.bmp" mask="0,128,128"/>
</images>)");
    std::filesystem::create_directories(root_ + "skin/default");
    for (const char* b : {"btn.bmp", "notselected.bmp", "selected_dark.bmp"})
      std::filesystem::copy_file(std::string(QOR_RUNTIME_DIR) + "/skin/default/" + b,
                                 root_ + "skin/default/" + b,
                                 std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(qor_skin::StyleList::GetInstance()->Read());
    EXPECT_EQ(qor_skin::QorStyleMgr::GetInstance()->LoadStyle("VIEW"), 1);
  }

  // Moves the clock by ms in steps of 10 ms, running what falls due.
  void Advance(int ms) {
    for (int done = 0; done < ms; done += 10) {
      qor_platform::OffsetClock(qor_platform::ClockKind::kTick, 10);
      Pump();
    }
  }

  // Pumps until the condition holds or five seconds of real time passed
  // (posted commands come back through the scheduler's thread).
  bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }

  std::vector<ControlCall> ViewCallsOf(const qor_skin::QorControl* c) const {
    std::vector<ControlCall> out;
    for (const ControlCall& call : drawing_.calls)
      if (call.control == c->ControlId()) out.push_back(call);
    return out;
  }
  std::vector<int> ViewCommandsOf(const qor_skin::QorControl* c) const {
    std::vector<int> out;
    for (const ControlCall& call : ViewCallsOf(c)) out.push_back(call.command);
    return out;
  }

  DrawingView drawing_;
  mfc::CWnd main_;
};

}  // namespace skin_test
