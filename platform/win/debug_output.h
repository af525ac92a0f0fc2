// Debugger output: lines for whoever watches the process. Written to the
// standard error when that is a terminal, else dropped, as with no debugger
// attached; tests catch it with DebugOutputCapture.
#pragma once

#include <string>
#include <string_view>

#include "qor_platform_export.h"

namespace win {

QOR_PLATFORM_API void OutputDebugString(std::string_view text);     // GBK
QOR_PLATFORM_API void OutputDebugStringW(std::u16string_view text);  // UTF-16

}  // namespace win

namespace qor_platform {

// While one lives, all debug output of the process (converted to GBK) is
// appended to it instead; the newest capture wins, and a capture restores
// the one before it when it ends.
class QOR_PLATFORM_API DebugOutputCapture {
 public:
  DebugOutputCapture();
  ~DebugOutputCapture();
  DebugOutputCapture(const DebugOutputCapture&) = delete;
  DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

  std::string Text() const;  // everything caught so far
  void Clear();

 private:
  friend void DeliverDebugOutput(std::string_view gbk);
  DebugOutputCapture* previous_;
  std::string text_;
};

}  // namespace qor_platform
