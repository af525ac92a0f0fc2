// CWnd: a window object over a win::HWND. A window made by Create or CreateEx
// (of any class, whatever the class's procedure) or taken by SubclassWindow
// sends every message through the object's WindowProc, which hands the
// messages below to the virtual handlers and the rest to DefWindowProc. A
// handler of the base class does what the window would have done without the
// object (Default: the window's own procedure), so a derived class overrides
// just the handlers it wants, as a message map would list them. When the
// window goes (WM_NCDESTROY) the object lets go of it and PostNcDestroy
// runs, where a class whose objects live on the heap may delete itself.
//
// FromHandle finds the object that owns a window, else a temporary wrapper
// (as for the drawing objects, gdi_object.h); Attach takes a window without
// routing its messages. Destroying an object that still owns a window
// destroys the window. A window object is used on its window's thread.
#pragma once

#include "platform/mfc/dc.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/object.h"
#include "platform/mfc/string.h"
#include "platform/win/message_ids.h"
#include "platform/win/paint.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "qor_platform_export.h"

namespace mfc {

class QOR_PLATFORM_API CWnd : public CCmdTarget {
  QOR_DECLARE_DYNCREATE(CWnd)
 public:
  CWnd() = default;
  ~CWnd() override;

  operator win::HWND() const { return m_hWnd; }  // NOLINT: implicit as in MFC
  win::HWND GetSafeHwnd() const { return m_hWnd; }
  static CWnd* FromHandle(win::HWND hwnd);
  // The object that owns the window, or null.
  static CWnd* FromHandlePermanent(win::HWND hwnd);
  // FALSE when the object has a window already or hwnd is no window.
  win::BOOL Attach(win::HWND hwnd);
  win::HWND Detach();
  // Attach, with the window's messages routed through this object; FALSE
  // also when another object routes them already.
  win::BOOL SubclassWindow(win::HWND hwnd);
  // Gives the window its procedure back and lets go of it.
  win::HWND UnsubclassWindow();

  // A new window; a null class name takes the framework's own class
  // "QorWnd" (DefWindowProc, double clicks). FALSE when PreCreateWindow
  // refuses, the class is unknown or the window refuses to be created
  // (OnCreate returning -1).
  virtual win::BOOL CreateEx(win::DWORD ex_style, const char* class_name, const char* window_name,
                             win::DWORD style, int x, int y, int width, int height, win::HWND parent,
                             win::HMENU id_or_menu, void* param = nullptr);
  virtual win::BOOL CreateEx(win::DWORD ex_style, const char* class_name, const char* window_name,
                             win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id,
                             void* param = nullptr);
  virtual win::BOOL Create(const char* class_name, const char* window_name, win::DWORD style,
                           const win::RECT& rect, CWnd* parent, win::UINT id, void* param = nullptr);
  virtual win::BOOL DestroyWindow();
  // May change the record before the window is made; FALSE refuses.
  virtual win::BOOL PreCreateWindow(win::CREATESTRUCT& cs);

  // Messages.
  virtual win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  // Hands a message to its handler: TRUE with the result when one took it.
  virtual win::BOOL OnWndMsg(win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                             win::LRESULT* result);
  // The window's own procedure (the one before subclassing), or the system's.
  virtual win::LRESULT DefWindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  // DefWindowProc of the message being handled now.
  win::LRESULT Default();
  virtual void PostNcDestroy();
  win::LRESULT SendMessage(win::UINT message, win::WPARAM wParam = 0, win::LPARAM lParam = 0) const;
  win::BOOL PostMessage(win::UINT message, win::WPARAM wParam = 0, win::LPARAM lParam = 0) const;

  // Handlers.
  virtual int OnCreate(win::CREATESTRUCT* cs);
  virtual void OnDestroy();
  virtual void OnNcDestroy();
  virtual void OnPaint();
  virtual win::BOOL OnEraseBkgnd(CDC* dc);
  virtual void OnSize(win::UINT type, int cx, int cy);
  virtual void OnMove(int x, int y);
  virtual void OnShowWindow(win::BOOL show, win::UINT status);
  virtual void OnTimer(win::UINT_PTR id);
  virtual void OnMouseMove(win::UINT flags, CPoint point);
  virtual void OnLButtonDown(win::UINT flags, CPoint point);
  virtual void OnLButtonUp(win::UINT flags, CPoint point);
  virtual void OnLButtonDblClk(win::UINT flags, CPoint point);
  virtual void OnRButtonDown(win::UINT flags, CPoint point);
  virtual void OnRButtonUp(win::UINT flags, CPoint point);
  // The point is on the screen, as the message carries it.
  virtual win::BOOL OnMouseWheel(win::UINT flags, short delta, CPoint point);
  virtual void OnMouseLeave();
  virtual void OnCaptureChanged(CWnd* gaining);
  virtual win::BOOL OnSetCursor(CWnd* wnd, win::UINT hit_test, win::UINT message);
  virtual void OnKeyDown(win::UINT key, win::UINT repeat, win::UINT flags);
  virtual void OnKeyUp(win::UINT key, win::UINT repeat, win::UINT flags);
  virtual void OnChar(win::UINT key, win::UINT repeat, win::UINT flags);
  virtual void OnSetFocus(CWnd* losing);
  virtual void OnKillFocus(CWnd* gaining);
  virtual void OnClose();
  // TRUE when the command was handled; FALSE sends it to DefWindowProc.
  virtual win::BOOL OnCommand(win::WPARAM wParam, win::LPARAM lParam);

  // Window calls.
  win::BOOL ShowWindow(int command);
  win::BOOL IsWindowVisible() const { return win::IsWindowVisible(m_hWnd); }
  win::BOOL EnableWindow(win::BOOL enable = win::TRUE) { return win::EnableWindow(m_hWnd, enable); }
  win::BOOL IsWindowEnabled() const { return win::IsWindowEnabled(m_hWnd); }
  // after: &wndTop, &wndBottom, &wndTopMost, &wndNoTopMost or a sibling.
  win::BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, win::UINT flags);
  void MoveWindow(int x, int y, int width, int height, win::BOOL repaint = win::TRUE);
  void MoveWindow(const win::RECT* rect, win::BOOL repaint = win::TRUE);
  void UpdateWindow() { win::UpdateWindow(m_hWnd); }
  void Invalidate(win::BOOL erase = win::TRUE) { win::InvalidateRect(m_hWnd, nullptr, erase); }
  void InvalidateRect(const win::RECT* rect, win::BOOL erase = win::TRUE) {
    win::InvalidateRect(m_hWnd, rect, erase);
  }
  void ValidateRect(const win::RECT* rect) { win::ValidateRect(m_hWnd, rect); }
  void GetClientRect(win::RECT* rect) const { win::GetClientRect(m_hWnd, rect); }
  void GetWindowRect(win::RECT* rect) const { win::GetWindowRect(m_hWnd, rect); }
  void ClientToScreen(win::POINT* p) const { win::ClientToScreen(m_hWnd, p); }
  void ClientToScreen(win::RECT* r) const;
  void ScreenToClient(win::POINT* p) const { win::ScreenToClient(m_hWnd, p); }
  void ScreenToClient(win::RECT* r) const;
  // The object of the old parent (see FromHandle), or null.
  CWnd* SetParent(CWnd* parent);
  CWnd* GetParent() const;
  void SetWindowText(const char* text) { win::SetWindowText(m_hWnd, text); }
  void GetWindowText(CString& text) const;
  int GetWindowText(char* buffer, int size) const { return win::GetWindowText(m_hWnd, buffer, size); }
  int GetWindowTextLength() const { return win::GetWindowTextLength(m_hWnd); }
  win::DWORD GetStyle() const;
  win::DWORD GetExStyle() const;
  // Removes and adds style bits; TRUE when the style changed.
  win::BOOL ModifyStyle(win::DWORD remove, win::DWORD add, win::UINT flags = 0);
  int GetDlgCtrlID() const;
  // The child of that id (see FromHandle), or null.
  CWnd* GetDlgItem(int id) const;
  // SubclassWindow of the parent's child of that id.
  win::BOOL SubclassDlgItem(win::UINT id, CWnd* parent);
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  static CWnd* GetCapture();
  win::UINT_PTR SetTimer(win::UINT_PTR id, win::UINT elapse, win::TIMERPROC proc = nullptr);
  win::BOOL KillTimer(win::UINT_PTR id);
  // A DC of the client area (a temporary object); give it back with ReleaseDC.
  CDC* GetDC();
  CDC* GetWindowDC();
  int ReleaseDC(CDC* dc);

  static const CWnd wndTop;
  static const CWnd wndBottom;
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;

  win::HWND m_hWnd = nullptr;

 protected:
  win::WNDPROC m_pfnSuper = nullptr;

 private:
  // The insert-after markers wndTop ... : never a window of their own.
  explicit CWnd(win::HWND marker) : m_hWnd(marker) {}
};

// The framework's window procedure: the one a subclassed window has.
QOR_PLATFORM_API win::LRESULT AfxWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                         win::LPARAM lParam);

}  // namespace mfc
