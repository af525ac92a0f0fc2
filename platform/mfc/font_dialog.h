// CFontDialog: the font common dialog. There is no desktop to show it, so the
// hook that tests set answers it; without one it is cancelled.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/gdi/gdi_types.h"
#include "platform/mfc/string.h"
#include "qor_platform_export.h"

namespace win {

constexpr DWORD CF_SCREENFONTS = 0x1, CF_INITTOLOGFONTSTRUCT = 0x40, CF_EFFECTS = 0x100;

}  // namespace win

namespace qor_platform {

struct FontDialogCall {
  uint32_t flags;
};
struct FontDialogAnswer {
  std::string face_name;  // GBK
  int point_size = 0;     // tenths of a point
  int weight = 400;
  bool italic = false;
};
// The hook answers every font dialog until it is reset (an empty function):
// a font, or nothing to cancel.
QOR_PLATFORM_API void SetFontDialogHook(
    std::function<std::optional<FontDialogAnswer>(const FontDialogCall&)> hook);

}  // namespace qor_platform

namespace mfc {

class CWnd;

class QOR_PLATFORM_API CFontDialog {
 public:
  explicit CFontDialog(const gdi::LOGFONT* initial = nullptr,
                       win::DWORD flags = win::CF_EFFECTS | win::CF_SCREENFONTS, CWnd* parent = nullptr);

  // IDOK with the choice kept, or IDCANCEL.
  int DoModal();

  CString GetFaceName() const { return CString(chosen_.face_name.c_str()); }
  int GetSize() const { return chosen_.point_size; }  // tenths of a point
  int GetWeight() const { return chosen_.weight; }
  win::BOOL IsItalic() const { return chosen_.italic ? win::TRUE : win::FALSE; }

 private:
  win::DWORD flags_;
  qor_platform::FontDialogAnswer chosen_;
};

}  // namespace mfc
