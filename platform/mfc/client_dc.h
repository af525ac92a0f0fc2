// The DCs of a window: CClientDC (GetDC, released when it goes), CWindowDC
// (GetWindowDC, the same here: windows have no frame) and CPaintDC
// (BeginPaint for the area to paint, EndPaint when it goes). Each throws
// CResourceException when the window gives no DC. Used on the window's
// thread, for the span of one drawing.
#pragma once

#include "platform/mfc/dc.h"
#include "platform/mfc/wnd.h"
#include "platform/win/paint.h"
#include "qor_platform_export.h"

namespace mfc {

class QOR_PLATFORM_API CClientDC : public CDC {
  QOR_DECLARE_DYNAMIC(CClientDC)
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 protected:
  win::HWND m_hWnd;
};

class QOR_PLATFORM_API CWindowDC : public CDC {
  QOR_DECLARE_DYNAMIC(CWindowDC)
 public:
  explicit CWindowDC(CWnd* wnd);
  ~CWindowDC() override;

 protected:
  win::HWND m_hWnd;
};

class QOR_PLATFORM_API CPaintDC : public CDC {
  QOR_DECLARE_DYNAMIC(CPaintDC)
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;

  win::PAINTSTRUCT m_ps{};

 protected:
  win::HWND m_hWnd;
};

}  // namespace mfc
