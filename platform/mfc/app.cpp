#include "platform/mfc/app.h"

#include "platform/win/module.h"

namespace mfc {
namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp() {
  if (!g_app) g_app = this;
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

bool AfxWinInit(const char* command_line, int show_command) {
  if (!g_app) return false;
  g_app->module_path_ = qor_platform::GetExecutablePath();
  if (g_app->module_path_.empty()) return false;
  g_app->command_line_ = command_line ? command_line : "";
  g_app->show_command_ = show_command;
  return true;
}

}  // namespace mfc
