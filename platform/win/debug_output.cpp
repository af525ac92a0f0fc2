#include "platform/win/debug_output.h"

#include <unistd.h>

#include <mutex>

#include "platform/text/code_page.h"

namespace win {
namespace {

std::mutex g_mutex;
DebugOutputCapture* g_capture = nullptr;

}  // namespace

void Deliver(std::string_view gbk) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_capture) {
    g_capture->text_.append(gbk);
  } else if (isatty(STDERR_FILENO)) {
    std::string utf8 = GbkToUtf8(gbk);
    if (::write(STDERR_FILENO, utf8.data(), utf8.size()) < 0) return;
  }
}

void OutputDebugString(std::string_view text) { Deliver(text); }

void OutputDebugStringW(std::u16string_view text) { Deliver(Utf16ToGbk(text)); }

DebugOutputCapture::DebugOutputCapture() {
  std::lock_guard<std::mutex> lock(g_mutex);
  previous_ = g_capture;
  g_capture = this;
}

DebugOutputCapture::~DebugOutputCapture() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Captures end in the reverse order of their start; one ending early is unlinked.
  for (DebugOutputCapture** p = &g_capture; *p; p = &(*p)->previous_) {
    if (*p == this) {
      *p = previous_;
      break;
    }
  }
}

std::string DebugOutputCapture::Text() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  return text_;
}

void DebugOutputCapture::Clear() {
  std::lock_guard<std::mutex> lock(g_mutex);
  text_.clear();
}

}  // namespace win
