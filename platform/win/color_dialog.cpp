/*
 * Answers a colour dialog by passing the owner, starting colour and flags to a replaceable hook
 * and writing the hook's choice back to the caller's structure.
 */
#include "platform/win/color_dialog.h"

#include <mutex>

#include "platform/win/debug_output.h"

namespace {

std::mutex g_mutex;
std::function<std::optional<gdi::COLORREF>(const qor_platform::ChooseColorCall&)> g_hook;

}  // namespace

namespace win {

BOOL ChooseColor(CHOOSECOLOR* cc) {
  if (!cc) return FALSE;
  qor_platform::ChooseColorCall call{cc->hwndOwner, (cc->Flags & CC_RGBINIT) ? cc->rgbResult : 0,
                                     cc->Flags};
  // The hook is copied under the lock but called outside it, so it may itself call
  // SetChooseColorHook without deadlocking on g_mutex.
  std::function<std::optional<gdi::COLORREF>(const qor_platform::ChooseColorCall&)> hook;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    hook = g_hook;
  }
  if (!hook) {
    OutputDebugString("ChooseColor: no desktop: cancelled\n");
    return FALSE;
  }
  std::optional<gdi::COLORREF> chosen = hook(call);
  // A cancel leaves rgbResult as the caller set it.
  if (!chosen) return FALSE;
  cc->rgbResult = *chosen;
  return TRUE;
}

}  // namespace win

namespace qor_platform {

void SetChooseColorHook(std::function<std::optional<gdi::COLORREF>(const ChooseColorCall&)> hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_hook = std::move(hook);
}

}  // namespace qor_platform
