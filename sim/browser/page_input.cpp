// Input at page coordinates. The page's coordinates are the screen's: the
// browser's window covers the page from (0, 0) and each page window sits at
// its embed's place, so the window under a point is WindowFromPoint's, and
// the message carries the point in that window's client coordinates. Mouse
// buttons held down stay in the flags of later moves until they are let go.
// Keys go to the focus window of the browser's thread.
#include "platform/win/input.h"
#include "platform/win/message_ids.h"
#include "platform/win/window.h"
#include "sim/browser/session_internal.h"

namespace sim_browser {
namespace detail {

namespace {

struct Button {
  win::UINT flag, down, up;
};

Button ButtonOf(const std::string& name) {
  if (name == "right") return {win::MK_RBUTTON, win::WM_RBUTTONDOWN, win::WM_RBUTTONUP};
  if (name == "middle") return {win::MK_MBUTTON, win::WM_MBUTTONDOWN, win::WM_MBUTTONUP};
  return {win::MK_LBUTTON, win::WM_LBUTTONDOWN, win::WM_LBUTTONUP};
}

}  // namespace

bool Session::Mouse(const Step& s) {
  win::POINT at{s.x, s.y};
  win::HWND target = win::WindowFromPoint(at);
  if (!target) {
    Report("step " + std::to_string(step_) + ": the point (" + std::to_string(s.x) + ", " +
           std::to_string(s.y) + ") is on no window");
    return false;
  }
  win::POINT client = at;
  win::ScreenToClient(target, &client);
  win::UINT keys = (s.shift ? win::MK_SHIFT : 0) | (s.ctrl ? win::MK_CONTROL : 0);
  Button b = ButtonOf(s.button);
  bool ok = true;
  auto inject = [&](win::UINT message, int delta = 0) {
    ok = qor_platform::InjectMouse(target, message, client, buttons_ | keys, delta) && ok;
  };
  auto press = [&] {
    buttons_ |= b.flag;
    inject(b.down);
  };
  auto release = [&] {
    buttons_ &= ~b.flag;
    inject(b.up);
  };
  if (s.action == "move") {
    inject(win::WM_MOUSEMOVE);
  } else if (s.action == "down") {
    press();
  } else if (s.action == "up") {
    release();
  } else if (s.action == "click") {
    press();
    release();
  } else if (s.action == "dblclick") {
    // The second press becomes the double click, as the platform's rules make it.
    press();
    release();
    press();
    release();
  } else {
    inject(win::WM_MOUSEWHEEL, s.delta);
  }
  if (!ok) Report("step " + std::to_string(step_) + ": the window under the point took no input");
  return ok;
}

bool Session::Key(const Step& s) {
  bool ok = true;
  auto inject = [&](win::UINT message, win::UINT vkey) {
    ok = qor_platform::InjectKey(frame_, message, vkey) && ok;
  };
  if (s.shift) inject(win::WM_KEYDOWN, win::VK_SHIFT);
  if (s.ctrl) inject(win::WM_KEYDOWN, win::VK_CONTROL);
  if (s.action == "down" || s.action == "press") inject(win::WM_KEYDOWN, s.vkey);
  if (s.action == "up" || s.action == "press") inject(win::WM_KEYUP, s.vkey);
  if (s.action == "char") inject(win::WM_CHAR, s.vkey);
  if (s.ctrl) inject(win::WM_KEYUP, win::VK_CONTROL);
  if (s.shift) inject(win::WM_KEYUP, win::VK_SHIFT);
  if (!ok) Report("step " + std::to_string(step_) + ": the key could not be given");
  return ok;
}

}  // namespace detail
}  // namespace sim_browser
