// The folder-browse dialog: there is no desktop to show it, so the hook that
// tests set answers it; without one it is cancelled.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

// The folder-browse dialog.
constexpr uint32_t BIF_RETURNONLYFSDIRS = 0x1, BIF_DONTGOBELOWDOMAIN = 0x2, BIF_RETURNFSANCESTORS = 0x8;

}  // namespace win

namespace qor_platform {

// Shows the dialog and returns the folder chosen, or nothing on cancel. The
// hook chooses; with none the dialog is cancelled.
struct BrowseFolderCall {
  std::string title;  // GBK
  uint32_t flags;
};
struct BrowseFolderAnswer {
  std::string path;          // GBK; empty for an item that has no file-system path
  std::string display_name;  // GBK
};
QOR_PLATFORM_API std::optional<BrowseFolderAnswer> BrowseForFolder(const char* title, uint32_t flags);
QOR_PLATFORM_API void SetBrowseFolderHook(
    std::function<std::optional<BrowseFolderAnswer>(const BrowseFolderCall&)> hook);

}  // namespace qor_platform
