/*
 * Shows a message box captioned with the application's name, reading a null text as an empty
 * string.
 */
#include "platform/mfc/message_box.h"

#include <string>

#include "platform/mfc/app.h"

namespace mfc {

int AfxMessageBox(const char* text, win::UINT type, win::UINT) {
  CWinApp* app = AfxGetApp();
  std::string caption = app ? app->AppName() : std::string();
  return win::MessageBox(text ? text : "", caption.c_str(), type);
}

}  // namespace mfc
