/*
 * Finds the calling thread's CWinThread and, through it, that thread's main window.
 */
#include "platform/mfc/win_thread.h"

#include "platform/mfc/app.h"

namespace mfc {

QOR_IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread* AfxGetThread() {
  CWinApp* app = AfxGetApp();
  // With no application object, each thread falls through to its own.
  if (app && app->IsCallingThread()) return app;
  thread_local CWinThread own;
  return &own;
}

CWnd* AfxGetMainWnd() { return AfxGetThread()->GetMainWnd(); }

}  // namespace mfc
