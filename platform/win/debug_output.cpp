/*
 * Sends debug text to the newest living capture, or without one to standard error as UTF-8 when
 * that is a terminal. Captures form a list linked through previous_ with g_capture at its head,
 * and one mutex guards both the list and the captured text.
 */
#include "platform/win/debug_output.h"

#include <unistd.h>

#include <mutex>

#include "platform/text/code_page.h"

namespace qor_platform {
namespace {

std::mutex g_mutex;
DebugOutputCapture* g_capture = nullptr;

}  // namespace

void DeliverDebugOutput(std::string_view gbk) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_capture) {
    g_capture->text_.append(gbk);
  } else if (isatty(STDERR_FILENO)) {
    std::string utf8 = GbkToUtf8(gbk);
    if (::write(STDERR_FILENO, utf8.data(), utf8.size()) < 0) return;
  }
}

DebugOutputCapture::DebugOutputCapture() {
  std::lock_guard<std::mutex> lock(g_mutex);
  previous_ = g_capture;
  g_capture = this;
}

DebugOutputCapture::~DebugOutputCapture() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Captures end in the reverse order of their start; one ending early is unlinked.
  for (DebugOutputCapture** p = &g_capture; *p; p = &(*p)->previous_) {
    // With capture A started before B, ending A first finds it at B's previous_ and sets that to
    // A's own predecessor, while g_capture stays B.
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

}  // namespace qor_platform

namespace win {

void OutputDebugString(std::string_view text) { qor_platform::DeliverDebugOutput(text); }

void OutputDebugStringW(std::u16string_view text) {
  qor_platform::DeliverDebugOutput(qor_platform::Utf16ToGbk(text));
}

}  // namespace win
