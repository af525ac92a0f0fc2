#include "platform/win/folder_dialog.h"

#include <mutex>

#include "platform/win/debug_output.h"

namespace win {
namespace {

std::mutex g_mutex;
std::function<std::optional<BrowseFolderAnswer>(const BrowseFolderCall&)> g_hook;

}  // namespace

std::optional<BrowseFolderAnswer> BrowseForFolder(const char* title, uint32_t flags) {
  BrowseFolderCall call{title ? title : "", flags};
  std::function<std::optional<BrowseFolderAnswer>(const BrowseFolderCall&)> hook;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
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

}  // namespace win
