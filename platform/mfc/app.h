// The application object of a program and its initialisation.
#pragma once

#include <string>

#include "platform/mfc/win_thread.h"
#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace mfc {

// One per program, constructed before the program's entry runs; it is the
// CWinThread of the thread that made it.
class QOR_PLATFORM_API CWinApp : public CWinThread {
 public:
  CWinApp();
  ~CWinApp() override;

  const std::string& ModulePath() const { return module_path_; }
  const std::string& CommandLine() const { return command_line_; }
  int ShowCommand() const { return show_command_; }
  // The program's file name without folder and extension ("" before
  // AfxWinInit): the caption of AfxMessageBox.
  std::string AppName() const;
  // Whether the calling thread made the application object.
  bool IsCallingThread() const;

 private:
  friend bool AfxWinInit(const char*, int);
  std::string module_path_;
  std::string command_line_;
  int show_command_ = 0;
  win::DWORD thread_id_ = 0;
};

// The program's application object, or null when none was constructed.
QOR_PLATFORM_API CWinApp* AfxGetApp();

// Binds the application object to the running module. False when there is no
// application object or the module's file cannot be found.
QOR_PLATFORM_API bool AfxWinInit(const char* command_line, int show_command);

}  // namespace mfc
