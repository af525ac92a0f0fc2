/*
 * Ties a window DC to the lifetime of a C++ object: the constructor gets and attaches it, the
 * destructor detaches it and gives it back.
 */
#include "platform/mfc/client_dc.h"

#include "platform/gdi/window_surface.h"
#include "platform/mfc/resource_exception.h"

namespace mfc {

QOR_IMPLEMENT_DYNAMIC(CClientDC, CDC)
QOR_IMPLEMENT_DYNAMIC(CWindowDC, CDC)
QOR_IMPLEMENT_DYNAMIC(CPaintDC, CDC)

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
  // A null `wnd` asks for the screen DC.
  if (!Attach(gdi::GetDC(m_hWnd))) AfxThrowResourceException();
}

CClientDC::~CClientDC() { gdi::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
  if (!Attach(gdi::GetWindowDC(m_hWnd))) AfxThrowResourceException();
}

CWindowDC::~CWindowDC() { gdi::ReleaseDC(m_hWnd, Detach()); }

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
  if (!Attach(win::BeginPaint(m_hWnd, &m_ps))) AfxThrowResourceException();
}

CPaintDC::~CPaintDC() {
  // Detached first, so the CDC base no longer holds the handle when EndPaint releases it.
  Detach();
  win::EndPaint(m_hWnd, &m_ps);
}

}  // namespace mfc
