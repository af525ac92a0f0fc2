// CWinThread: what a thread of windows keeps, its main window among it. The
// application object (app.h) is the thread that made it; every other thread
// has an object of its own, made on first use and kept until the thread
// ends. Each thread sets and reads its own.
#pragma once

#include "platform/mfc/object.h"
#include "qor_platform_export.h"

namespace mfc {

class CWnd;

class QOR_PLATFORM_API CWinThread : public CCmdTarget {
  QOR_DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread() = default;
  // The thread's main window: the one that carries its timers and owns its
  // popups (null until set).
  virtual CWnd* GetMainWnd() { return m_pMainWnd; }

  CWnd* m_pMainWnd = nullptr;
};

// The calling thread's object.
QOR_PLATFORM_API CWinThread* AfxGetThread();
// AfxGetThread()->GetMainWnd().
QOR_PLATFORM_API CWnd* AfxGetMainWnd();

}  // namespace mfc
