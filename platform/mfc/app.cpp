/*
 * Keeps the program's application object and fills in its start-up data. The first CWinApp
 * constructed registers itself, later ones do not replace it, and AfxWinInit needs it in place.
 */
#include "platform/mfc/app.h"

#include "platform/text/dbcs.h"
#include "platform/win/module.h"
#include "platform/win/thread.h"

namespace mfc {
namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp() : thread_id_(win::GetCurrentThreadId()) {
  if (!g_app) g_app = this;
}

std::string CWinApp::AppName() const {
  // A GBK trail byte can equal a backslash, so a plain byte search could cut a character in two.
  size_t slash = qor_platform::GbkFindLastOf(module_path_, "/\\");
  std::string name = slash == std::string::npos ? module_path_ : module_path_.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  // Only the last extension goes: "a.b.exe" gives "a.b", while ".exe" stays whole.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool CWinApp::IsCallingThread() const { return thread_id_ == win::GetCurrentThreadId(); }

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
