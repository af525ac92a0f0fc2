// CMenu over the popup menus of platform/win/popup_menu.h, which the hook of
// tests answers (there is no desktop). The object owns its menu (Create or
// Attach) and destroys it when it goes, unless Detach took it back. For one
// thread at a time.
#pragma once

#include "platform/mfc/geometry.h"
#include "platform/mfc/object.h"
#include "platform/win/popup_menu.h"
#include "qor_platform_export.h"

namespace mfc {

class CWnd;

class QOR_PLATFORM_API CMenu : public CObject {
  QOR_DECLARE_DYNCREATE(CMenu)
 public:
  CMenu() = default;
  ~CMenu() override;

  operator win::HMENU() const { return m_hMenu; }  // NOLINT: implicit as in MFC
  win::HMENU GetSafeHmenu() const { return m_hMenu; }

  win::BOOL CreatePopupMenu();
  win::BOOL Attach(win::HMENU menu);
  win::HMENU Detach();
  win::BOOL DestroyMenu();

  win::BOOL AppendMenu(win::UINT flags, win::UINT_PTR id = 0, const char* text = nullptr);
  int GetMenuItemCount() const;
  // Shows the menu at the screen point for `owner`. With TPM_RETURNCMD the
  // chosen command (0 for none); otherwise TRUE, and a chosen command is
  // posted to the owner as WM_COMMAND. `exclude` is not used.
  win::BOOL TrackPopupMenu(win::UINT flags, int x, int y, CWnd* owner,
                           const win::RECT* exclude = nullptr);

  win::HMENU m_hMenu = 0;
};

}  // namespace mfc
