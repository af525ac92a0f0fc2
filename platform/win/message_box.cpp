/*
 * Answers message boxes without showing anything: a hook decides when one is set, otherwise the
 * text is logged and the default button is computed from the type flags. The hook is shared by all
 * threads and guarded by one mutex.
 */
#include "platform/win/message_box.h"

#include <mutex>

#include "platform/win/debug_output.h"

namespace win {
namespace {

std::mutex g_mutex;
std::function<int(const qor_platform::MessageBoxCall&)> g_hook;

int DefaultButton(uint32_t type) {
  // Indexed by the low four bits of the type, MB_OK (0) to MB_RETRYCANCEL (5). Sets with fewer
  // buttons repeat their last one. Type 0x124 is kind 4 with MB_DEFBUTTON2, which gives IDNO.
  static const int first[] = {IDOK, IDOK, IDABORT, IDYES, IDYES, IDRETRY};
  static const int second[] = {IDOK, IDCANCEL, IDRETRY, IDNO, IDNO, IDCANCEL};
  static const int third[] = {IDOK, IDCANCEL, IDIGNORE, IDCANCEL, IDNO, IDCANCEL};
  unsigned kind = type & 0xF;
  // Keeps an unknown kind from reading past the tables.
  if (kind > 5) kind = 0;
  if (type & MB_DEFBUTTON3) return third[kind];
  if (type & MB_DEFBUTTON2) return second[kind];
  return first[kind];
}

}  // namespace

int MessageBox(const char* text, const char* caption, uint32_t type) {
  qor_platform::MessageBoxCall call{text ? text : "", caption ? caption : "", type};
  std::function<int(const qor_platform::MessageBoxCall&)> hook;
  {
    // The hook is copied under the lock and called outside it, so it may itself show a box or
    // replace the hook without a deadlock.
    std::lock_guard<std::mutex> lock(g_mutex);
    hook = g_hook;
  }
  if (hook) return hook(call);
  OutputDebugString(call.caption + ": " + call.text + "\n");
  return DefaultButton(type);
}

}  // namespace win

namespace qor_platform {

using namespace win;  // this file's own helpers of the win layer

void SetMessageBoxHook(std::function<int(const MessageBoxCall&)> hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_hook = std::move(hook);
}

}  // namespace qor_platform
