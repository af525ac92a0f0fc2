/*
 * Owns one popup menu handle, fills it and shows it, handing the choice back or posting it to a
 * window. Attach takes a handle only while none is held, and DestroyMenu clears the member through
 * Detach first, so a repeated call does nothing.
 */
#include "platform/mfc/menu.h"

#include "platform/mfc/wnd.h"
#include "platform/win/message_queue.h"

namespace mfc {

QOR_IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::~CMenu() { DestroyMenu(); }

win::BOOL CMenu::CreatePopupMenu() { return Attach(win::CreatePopupMenu()); }

win::BOOL CMenu::Attach(win::HMENU menu) {
  if (m_hMenu || !menu) return win::FALSE;
  m_hMenu = menu;
  return win::TRUE;
}

win::HMENU CMenu::Detach() {
  win::HMENU menu = m_hMenu;
  m_hMenu = 0;
  return menu;
}

win::BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return win::FALSE;
  return win::DestroyMenu(Detach());
}

win::BOOL CMenu::AppendMenu(win::UINT flags, win::UINT_PTR id, const char* text) {
  return win::AppendMenu(m_hMenu, flags, id, text);
}

int CMenu::GetMenuItemCount() const {
  // -1 tells a missing menu from an empty one, which gives 0.
  return m_hMenu ? static_cast<int>(qor_platform::GetMenuItems(m_hMenu).size()) : -1;
}

win::BOOL CMenu::TrackPopupMenu(win::UINT flags, int x, int y, CWnd* owner, const win::RECT*) {
  uintptr_t chosen = win::TrackPopupMenu(m_hMenu, flags, x, y);
  if (flags & win::TPM_RETURNCMD) return static_cast<win::BOOL>(chosen);
  if (chosen && owner && owner->m_hWnd) {
    // The command is the low word of wParam, so only 16 bits of it survive: 0x10005 arrives as 5.
    win::PostMessage(owner->m_hWnd, win::WM_COMMAND, win::MAKEWPARAM(static_cast<win::WORD>(chosen), 0),
                     0);
  }
  return win::TRUE;
}

}  // namespace mfc
