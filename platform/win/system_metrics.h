// The screen sizes that views lay themselves out by. There is no display
// here: the primary screen is 1920 x 1080 pixels and the virtual screen (all
// monitors together) the same rectangle at (0, 0), until a test sets others.
//
// Reads and sets may come from any thread; a set is seen by every later read.
#pragma once

#include "qor_platform_export.h"

namespace win {

// The metrics asked for by index, as Windows numbers them.
constexpr int SM_CXSCREEN = 0;          // width of the primary screen
constexpr int SM_CYSCREEN = 1;          // height of the primary screen
constexpr int SM_XVIRTUALSCREEN = 76;   // left of the virtual screen
constexpr int SM_YVIRTUALSCREEN = 77;   // top of the virtual screen
constexpr int SM_CXVIRTUALSCREEN = 78;  // width of the virtual screen
constexpr int SM_CYVIRTUALSCREEN = 79;  // height of the virtual screen

// The metric in pixels; 0 for any index not listed above, as Windows answers
// an unknown one.
QOR_PLATFORM_API int GetSystemMetrics(int index);

}  // namespace win

namespace qor_platform {

// Test controls. The primary screen's size; the virtual screen is set on its
// own. A width or height below 1 is taken as 1.
QOR_PLATFORM_API void SetScreenSize(int width, int height);
QOR_PLATFORM_API void SetVirtualScreen(int left, int top, int width, int height);
// Back to 1920 x 1080 for both.
QOR_PLATFORM_API void ResetScreenMetrics();

}  // namespace qor_platform
