/*
 * Keeps six screen numbers in separate atomics, which the setters write and GetSystemMetrics reads
 * by index. A set of several numbers is not one step, so a reader running beside it may meet the
 * new width with the old height.
 */
#include "platform/win/system_metrics.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::atomic<int> g_screen_cx{kWidth};
std::atomic<int> g_screen_cy{kHeight};
std::atomic<int> g_virtual_x{0};
std::atomic<int> g_virtual_y{0};
std::atomic<int> g_virtual_cx{kWidth};
std::atomic<int> g_virtual_cy{kHeight};

}  // namespace

namespace win {

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return g_screen_cx.load();
    case SM_CYSCREEN: return g_screen_cy.load();
    case SM_XVIRTUALSCREEN: return g_virtual_x.load();
    case SM_YVIRTUALSCREEN: return g_virtual_y.load();
    case SM_CXVIRTUALSCREEN: return g_virtual_cx.load();
    case SM_CYVIRTUALSCREEN: return g_virtual_cy.load();
    default: return 0;
  }
}

}  // namespace win

namespace qor_platform {

void SetScreenSize(int width, int height) {
  g_screen_cx = std::max(width, 1);
  g_screen_cy = std::max(height, 1);
}

void SetVirtualScreen(int left, int top, int width, int height) {
  // The corner is stored as given, negative values included; only the sizes are raised to 1.
  g_virtual_x = left;
  g_virtual_y = top;
  g_virtual_cx = std::max(width, 1);
  g_virtual_cy = std::max(height, 1);
}

void ResetScreenMetrics() {
  // The two screens are stored apart, so both have to be put back.
  SetScreenSize(kWidth, kHeight);
  SetVirtualScreen(0, 0, kWidth, kHeight);
}

}  // namespace qor_platform
