// Pictures: an embed's page window with its visible children composited in
// place (each window keeps a client bitmap of its own; a child is drawn over
// its parent, clipped to it, the bottom of the z-order first), or the whole
// page: the browser's window with every embed over it. Windows with paint
// waiting are painted first, as a screen would show them.
#include <algorithm>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/png.h"
#include "platform/gdi/window_surface.h"
#include "platform/text/code_page.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "sim/browser/session_internal.h"

namespace sim_browser {
namespace detail {

namespace {

// The window's children, bottom of the z-order first.
std::vector<win::HWND> ChildrenOf(win::HWND hwnd) {
  std::vector<win::HWND> children;
  for (win::HWND c = win::GetWindow(hwnd, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT))
    children.push_back(c);
  std::reverse(children.begin(), children.end());
  return children;
}

void PaintTree(win::HWND hwnd) {
  win::UpdateWindow(hwnd);
  for (win::HWND c : ChildrenOf(hwnd)) PaintTree(c);
}

bool Visible(win::HWND hwnd) {
  return (win::GetWindowLongPtr(hwnd, win::GWL_STYLE) & win::WS_VISIBLE) != 0;
}

// Draws the window whose client area starts at (x, y) of `out`, clipped to
// `clip`, and then its visible children.
void Draw(gdi::Bitmap& out, win::HWND hwnd, int x, int y, win::RECT clip) {
  win::RECT client;
  gdi::Bitmap pixels(0, 0);
  if (!win::GetClientRect(hwnd, &client) || !qor_platform::CopyWindowPixels(hwnd, &pixels)) return;
  win::RECT area{std::max<int>(clip.left, x), std::max<int>(clip.top, y),
                 std::min<int>(clip.right, x + std::min<int>(client.right, pixels.width())),
                 std::min<int>(clip.bottom, y + std::min<int>(client.bottom, pixels.height()))};
  if (area.left >= area.right || area.top >= area.bottom) return;
  for (int row = area.top; row < area.bottom; ++row) {
    const uint8_t* from =
        pixels.row(row - y) + static_cast<size_t>(area.left - x) * gdi::Bitmap::kBytesPerPixel;
    uint8_t* to = out.row(row) + static_cast<size_t>(area.left) * gdi::Bitmap::kBytesPerPixel;
    std::copy(from, from + static_cast<size_t>(area.right - area.left) * gdi::Bitmap::kBytesPerPixel, to);
  }
  win::POINT origin{0, 0};
  win::ClientToScreen(hwnd, &origin);
  for (win::HWND c : ChildrenOf(hwnd)) {
    if (!Visible(c)) continue;
    win::RECT r;
    win::GetWindowRect(c, &r);
    Draw(out, c, x + r.left - origin.x, y + r.top - origin.y, area);
  }
}

}  // namespace

bool Session::Snapshot(const std::string& embed, const std::string& file) {
  gdi::Bitmap picture(0, 0);
  if (embed.empty()) {
    picture = gdi::Bitmap(page_.width, page_.height);
    std::fill(picture.bits(), picture.bits() + picture.size(), 0xFF);
    win::RECT all{0, 0, page_.width, page_.height};
    PaintTree(frame_);
    Draw(picture, frame_, 0, 0, all);
    for (EmbedState& e : embeds_) {
      if (!e.alive || !Visible(e.hwnd)) continue;
      PaintTree(e.hwnd);
      win::RECT r;
      win::GetWindowRect(e.hwnd, &r);
      Draw(picture, e.hwnd, r.left, r.top, all);
    }
  } else {
    EmbedState* e = EmbedNamed(embed);
    win::RECT client;
    win::GetClientRect(e->hwnd, &client);
    picture = gdi::Bitmap(client.right, client.bottom);
    PaintTree(e->hwnd);
    Draw(picture, e->hwnd, 0, 0, client);
  }
  std::string error;
  if (!qor_platform::WritePngFile(picture, qor_platform::Utf8ToGbk(out_dir_ + "/" + file), &error)) {
    Report("cannot write " + file + ": " + qor_platform::GbkToUtf8(error));
    return false;
  }
  return true;
}

}  // namespace detail
}  // namespace sim_browser
