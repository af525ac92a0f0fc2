// Dialogs. A dialog template is a static table of child controls in dialog
// units, registered as a module's RT_DIALOG resource (the resource holds the
// table's address, so the table lives as long as the module). CDialogEx
// finds its template through the resource module (module_state.h), makes
// the dialog window and its controls (controls.h), calls OnInitDialog and
// runs a modal loop on the thread's message queue until EndDialog.
//
// Dialog units become pixels through the base units of the templates' font
// here (6 by 13 pixels: x * 6 / 4, y * 13 / 8). IDOK and IDCANCEL commands
// (the Enter and Escape keys, WM_CLOSE) go to OnOK and OnCancel. There is no
// desktop: the modal hook, which tests set, is called once the dialog shows
// and may drive it (send or post its messages, inject input) from inside
// the modal loop. A WM_QUIT met by the loop ends the dialog with IDCANCEL and
// is posted again. For the UI thread.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/mfc/controls.h"
#include "platform/mfc/wnd.h"
#include "platform/win/message_box.h"  // IDOK, IDCANCEL
#include "qor_platform_export.h"

namespace qor_platform {

struct DialogItem {
  int id;  // -1 for a control no code asks for
  const char* class_name;
  const char* text;  // GBK
  short x, y, cx, cy;
  win::DWORD style;  // added to WS_CHILD | WS_VISIBLE
};
struct DialogTemplate {
  const char* caption;  // GBK
  short cx, cy;
  win::DWORD style;
  const DialogItem* items;
  size_t count;
};

// False when the module has a dialog of that id already.
QOR_PLATFORM_API bool RegisterDialogTemplate(win::HMODULE module, win::UINT id,
                                             const DialogTemplate* table);
// The module's template of that id, or null.
QOR_PLATFORM_API const DialogTemplate* FindDialogTemplate(win::HMODULE module, win::UINT id);

// Dialog units to pixels.
QOR_PLATFORM_API win::RECT DialogUnitsToPixels(short x, short y, short cx, short cy);

// Called with each modal dialog once it shows, until reset (an empty function).
QOR_PLATFORM_API void SetModalDialogHook(std::function<void(win::HWND dialog)> hook);

}  // namespace qor_platform

namespace mfc {

class QOR_PLATFORM_API CDialogEx : public CWnd {
 public:
  explicit CDialogEx(win::UINT template_id, CWnd* parent = nullptr);

  // The EndDialog result; -1 when the template is not found or the window
  // is not made. The parent is disabled while the dialog runs.
  virtual win::INT_PTR DoModal();
  // Ends the modal loop once the message being handled returns.
  void EndDialog(int result);

  // After the controls exist, before the dialog shows.
  virtual win::BOOL OnInitDialog();
  virtual void OnOK();      // EndDialog(IDOK)
  virtual void OnCancel();  // EndDialog(IDCANCEL)

  win::BOOL OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
  void OnClose() override;

 private:
  bool MakeControls(const qor_platform::DialogTemplate& table);

  win::UINT template_id_;
  CWnd* parent_;
  bool ended_ = false;
  int result_ = -1;
};

}  // namespace mfc
