/*
 * Runs the font dialog by asking a process-wide hook for the answer, and keeps the chosen font for
 * the getters. The mutex guards the hook, which may be replaced from another thread.
 */
#include "platform/mfc/font_dialog.h"

#include <mutex>

#include "platform/win/debug_output.h"
#include "platform/win/message_box.h"

namespace {

std::mutex g_mutex;
std::function<std::optional<qor_platform::FontDialogAnswer>(const qor_platform::FontDialogCall&)> g_hook;

}  // namespace

namespace qor_platform {

void SetFontDialogHook(std::function<std::optional<FontDialogAnswer>(const FontDialogCall&)> hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_hook = std::move(hook);
}

}  // namespace qor_platform

namespace mfc {

CFontDialog::CFontDialog(const gdi::LOGFONT*, win::DWORD flags, CWnd*) : flags_(flags) {}

int CFontDialog::DoModal() {
  std::function<std::optional<qor_platform::FontDialogAnswer>(const qor_platform::FontDialogCall&)> hook;
  {
    // The hook is copied under the lock and called after its release, so it may call
    // SetFontDialogHook itself without deadlocking.
    std::lock_guard<std::mutex> lock(g_mutex);
    hook = g_hook;
  }
  if (!hook) {
    win::OutputDebugString("CFontDialog: no desktop: cancelled\n");
    return win::IDCANCEL;
  }
  std::optional<qor_platform::FontDialogAnswer> answer = hook({flags_});
  // Cancelling leaves the earlier choice in place.
  if (!answer) return win::IDCANCEL;
  chosen_ = *answer;
  return win::IDOK;
}

}  // namespace mfc
