/*
 * Passes a folder request to the hook that is set, or logs its title and returns an empty
 * optional, meaning cancelled, when there is none.
 */
#include "platform/win/folder_dialog.h"

#include <mutex>

#include "platform/win/debug_output.h"

namespace win {
namespace {

std::mutex g_mutex;
std::function<std::optional<qor_platform::BrowseFolderAnswer>(const qor_platform::BrowseFolderCall&)>
    g_hook;

}  // namespace

}  // namespace win

namespace qor_platform {

using namespace win;  // this file's own helpers of the win layer

std::optional<BrowseFolderAnswer> BrowseForFolder(const char* title, uint32_t flags) {
  BrowseFolderCall call{title ? title : "", flags};
  std::function<std::optional<BrowseFolderAnswer>(const BrowseFolderCall&)> hook;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Copied so that the call runs without the lock: a hook that itself calls SetBrowseFolderHook
    // would otherwise block on g_mutex.
    hook = g_hook;
  }
  if (!hook) {
    OutputDebugString("BrowseForFolder: " + call.title + " (no desktop: cancelled)\n");
    return std::nullopt;
  }
  return hook(call);
}

void SetBrowseFolderHook(std::function<std::optional<BrowseFolderAnswer>(const BrowseFolderCall&)> hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_hook = std::move(hook);
}

}  // namespace qor_platform
