/*
 * Binds CWnd objects to window handles and turns the windows' messages into calls of virtual
 * handlers. A subclassed window runs AfxWndProc, which finds the owner in the handle map and calls
 * its WindowProc. OnWndMsg picks the handler, and what none takes goes on to the procedure the
 * window had before. CreateEx binds the object while the window is being made, so it hears the
 * creation messages too, and WM_NCDESTROY ends the binding. Most base handlers pass their message
 * on through Default, which reads the thread's current message.
 */
#include "platform/mfc/wnd.h"

#include "platform/gdi/window_surface.h"
#include "platform/mfc/handle_map_internal.h"
#include "platform/mfc/module_state.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"

namespace mfc {

namespace {

// Holds owners and wrappers by handle. The three functions make a wrapper, take the handle from
// one, and tell whether a handle still names a window. The map is never freed, so a CWnd that is
// destroyed as the program ends can still look itself up.
detail::HandleMap<win::HWND, CWnd>& Map() {
  static auto* map = new detail::HandleMap<win::HWND, CWnd>(
      {[](win::HWND h) {
         auto w = std::make_unique<CWnd>();
         w->m_hWnd = h;
         return w;
       },
       [](CWnd* w) { w->m_hWnd = nullptr; }, [](win::HWND h) { return win::IsWindow(h) != 0; }});
  return *map;
}

// The message each thread's objects are handling now, for Default.
struct Current {
  win::UINT message = 0;
  win::WPARAM wParam = 0;
  win::LPARAM lParam = 0;
};
// One for each thread. WindowProc sets it for the length of a message and puts the old value back.
thread_local Current g_current;

constexpr char kDefaultClass[] = "QorWnd";

void RegisterDefaultClass() {
  static const bool registered = [] {
    win::WNDCLASS wc{};
    // Without this style the system sends no double-click messages to windows of the class.
    wc.style = win::CS_DBLCLKS;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = kDefaultClass;
    win::RegisterClass(&wc);
    return true;
  }();
  (void)registered;
}

// Both halves are signed: x can be negative, as when the mouse is captured and moves left of the
// window.
CPoint PointOf(win::LPARAM l) { return CPoint(l); }

}  // namespace

QOR_IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(win::HWND_TOP());
// These constants only carry the special handles that SetWindowPos accepts in place of a window.
const CWnd CWnd::wndBottom(win::HWND_BOTTOM());
const CWnd CWnd::wndTopMost(win::HWND_TOPMOST());
const CWnd CWnd::wndNoTopMost(win::HWND_NOTOPMOST());

CWnd::~CWnd() {
  // Only an owner destroys its window; markers and wrappers own none.
  if (m_hWnd && Map().Owner(m_hWnd) == this) {
    win::HWND hwnd = m_hWnd;
    // Done first, so the messages of the destruction go to the former procedure and not to an
    // object whose derived part is already gone. Overrides such as OnDestroy and PostNcDestroy
    // therefore hear nothing of it. UnsubclassWindow also detaches, which makes the Detach below a
    // no-op in that case.
    if (m_pfnSuper) UnsubclassWindow();
    Detach();
    win::DestroyWindow(hwnd);
  }
}

// Gives the owner if there is one, otherwise a wrapper that does not own the window.
CWnd* CWnd::FromHandle(win::HWND hwnd) { return Map().FromHandle(hwnd); }

// Finds owners only and makes nothing, so null means that no object is bound to the window.
CWnd* CWnd::FromHandlePermanent(win::HWND hwnd) { return hwnd ? Map().Owner(hwnd) : nullptr; }

// Makes this object the owner but leaves the window's procedure alone, so no handler is called;
// SubclassWindow does both.
win::BOOL CWnd::Attach(win::HWND hwnd) {
  if (m_hWnd || !win::IsWindow(hwnd)) return win::FALSE;
  m_hWnd = hwnd;
  Map().Enter(hwnd, this);
  return win::TRUE;
}

// Does not restore the window's procedure. A subclassed window has to go through UnsubclassWindow,
// or AfxWndProc would find no owner and skip the class's own procedure.
win::HWND CWnd::Detach() {
  win::HWND hwnd = m_hWnd;
  if (hwnd) Map().Leave(hwnd, this);
  m_hWnd = nullptr;
  return hwnd;
}

win::BOOL CWnd::SubclassWindow(win::HWND hwnd) {
  if (m_hWnd || !win::IsWindow(hwnd) || FromHandlePermanent(hwnd)) return win::FALSE;
  auto proc = reinterpret_cast<win::WNDPROC>(win::GetWindowLongPtr(hwnd, win::GWLP_WNDPROC));
  // Kept as m_pfnSuper, AfxWndProc would be called by DefWindowProc and come back to the same
  // handler without end.
  if (proc == &AfxWndProc) return win::FALSE;
  if (!Attach(hwnd)) return win::FALSE;
  // The owner and the former procedure are in place before the switch, so the first message
  // through AfxWndProc finds both.
  m_pfnSuper = proc;
  win::SetWindowLongPtr(hwnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&AfxWndProc));
  return win::TRUE;
}

win::HWND CWnd::UnsubclassWindow() {
  if (m_hWnd && m_pfnSuper) {
    win::SetWindowLongPtr(m_hWnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(m_pfnSuper));
  }
  // Cleared so that a window attached later is not handed to this one's procedure.
  m_pfnSuper = nullptr;
  return Detach();
}

// An override may change the structure, since CreateEx reads every argument back from it, or
// return FALSE to cancel.
win::BOOL CWnd::PreCreateWindow(win::CREATESTRUCT&) { return win::TRUE; }

win::BOOL CWnd::CreateEx(win::DWORD ex_style, const char* class_name, const char* window_name,
                         win::DWORD style, int x, int y, int width, int height, win::HWND parent,
                         win::HMENU id_or_menu, void* param) {
  if (m_hWnd) return win::FALSE;
  // The fields stand in the structure's order, not the parameters': height comes before width, and
  // y before x.
  win::CREATESTRUCT cs{param, AfxGetInstanceHandle(),        id_or_menu,  parent,     height,  width, y,
                       x,     static_cast<win::LONG>(style), window_name, class_name, ex_style};
  if (!PreCreateWindow(cs)) {
    // Called although no window was made, so a class that deletes itself there is freed on this
    // path too. Nothing of the object may be used afterwards.
    PostNcDestroy();
    return win::FALSE;
  }
  // Tested after PreCreateWindow, so an override can still supply the class.
  if (!cs.lpszClass) {
    RegisterDefaultClass();
    cs.lpszClass = kDefaultClass;
  }
  // Subclassing only after CreateWindowEx returned would miss the messages sent during creation,
  // WM_CREATE and the first WM_SIZE among them.
  qor_platform::HookNextWindow([this](win::HWND hwnd) { SubclassWindow(hwnd); });
  win::HWND hwnd = win::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName,
                                       static_cast<win::DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                       cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  qor_platform::HookNextWindow(nullptr);  // unused when the class was unknown
  // A handle alone is not enough: the hook must also have bound this object to that same window.
  return hwnd && m_hWnd == hwnd ? win::TRUE : win::FALSE;
}

win::BOOL CWnd::CreateEx(win::DWORD ex_style, const char* class_name, const char* window_name,
                         win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id,
                         void* param) {
  // Turns edges into a size, so (10, 10, 50, 40) becomes 40 by 30. The id travels in the menu
  // argument, which a child window reads as its id.
  return CreateEx(ex_style, class_name, window_name, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, id, param);
}

win::BOOL CWnd::Create(const char* class_name, const char* window_name, win::DWORD style,
                       const win::RECT& rect, CWnd* parent, win::UINT id, void* param) {
  // WS_CHILD is added whatever the style says, so a popup has to be made with CreateEx.
  return CreateEx(0, class_name, window_name, style | win::WS_CHILD, rect, parent, id, param);
}

// m_hWnd is not cleared here; that happens during the call, when WM_NCDESTROY arrives.
win::BOOL CWnd::DestroyWindow() { return m_hWnd ? win::DestroyWindow(m_hWnd) : win::FALSE; }

win::LRESULT AfxWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  // Reached when the window still has this procedure but its object has let go.
  if (!wnd) return win::DefWindowProc(hwnd, message, wParam, lParam);
  win::LRESULT result = wnd->WindowProc(message, wParam, lParam);
  // A class whose OnNcDestroy did not end the binding: end it here.
  if (message == win::WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == wnd) {
    // The map is asked before wnd is touched, since OnNcDestroy may have led to the object's
    // deletion. PostNcDestroy comes last here for the same reason.
    wnd->Detach();
    wnd->PostNcDestroy();
  }
  return result;
}

win::LRESULT CWnd::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  // Handlers can send further messages, which come through here again before the outer one ends.
  // If the old value were not put back, a Default called after such a send would pass on the inner
  // message. The copy is on the stack and the target belongs to the thread, so this still works
  // when the handler has deleted the object.
  Current saved = g_current;
  g_current = Current{message, wParam, lParam};
  win::LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  g_current = saved;
  return result;
}

// Carries on with the procedure the window had before subclassing, which keeps the behaviour of
// its class; without one, the system's is used.
win::LRESULT CWnd::DefWindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (m_pfnSuper) return win::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return win::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Has meaning only inside a handler. It passes on the message as it arrived, so changed arguments
// given to a base handler have no effect.
win::LRESULT CWnd::Default() {
  return DefWindowProc(g_current.message, g_current.wParam, g_current.lParam);
}

// The last call an object gets for its window, and so the place where an override may delete the
// object.
void CWnd::PostNcDestroy() {}

win::BOOL CWnd::OnWndMsg(win::UINT message, win::WPARAM w, win::LPARAM l, win::LRESULT* result) {
  using namespace win;
  *result = 0;
  UINT flags = static_cast<UINT>(w);
  switch (message) {
    case WM_CREATE: *result = OnCreate(reinterpret_cast<CREATESTRUCT*>(l)); return TRUE;
    case WM_DESTROY: OnDestroy(); return TRUE;
    case WM_NCDESTROY: OnNcDestroy(); return TRUE;
    case WM_PAINT: OnPaint(); return TRUE;
    case WM_ERASEBKGND:
      *result = OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<gdi::HDC>(w)));
      return TRUE;
    case WM_SIZE:
      OnSize(flags, LOWORD(static_cast<uintptr_t>(l)), HIWORD(static_cast<uintptr_t>(l)));
      return TRUE;
    // Signed, unlike the sizes of WM_SIZE, because a window may lie left of or above its origin.
    case WM_MOVE: OnMove(GET_X_LPARAM(l), GET_Y_LPARAM(l)); return TRUE;
    case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(w), static_cast<UINT>(l)); return TRUE;
    case WM_TIMER: OnTimer(w); return TRUE;
    case WM_MOUSEMOVE: OnMouseMove(flags, PointOf(l)); return TRUE;
    case WM_LBUTTONDOWN: OnLButtonDown(flags, PointOf(l)); return TRUE;
    case WM_LBUTTONUP: OnLButtonUp(flags, PointOf(l)); return TRUE;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(flags, PointOf(l)); return TRUE;
    case WM_RBUTTONDOWN: OnRButtonDown(flags, PointOf(l)); return TRUE;
    case WM_RBUTTONUP: OnRButtonUp(flags, PointOf(l)); return TRUE;
    // The wheel's point is in screen coordinates, where those of the button and move messages are
    // in client ones.
    case WM_MOUSEWHEEL:
      *result = OnMouseWheel(GET_KEYSTATE_WPARAM(w), GET_WHEEL_DELTA_WPARAM(w), PointOf(l));
      return TRUE;
    case WM_MOUSELEAVE: OnMouseLeave(); return TRUE;
    case WM_CAPTURECHANGED: OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(l))); return TRUE;
    case WM_SETCURSOR:
      *result = OnSetCursor(FromHandle(reinterpret_cast<HWND>(w)), LOWORD(static_cast<uintptr_t>(l)),
                            HIWORD(static_cast<uintptr_t>(l)));
      return TRUE;
    // The low word is the repeat count and the high word holds the key's flags.
    case WM_KEYDOWN:
      OnKeyDown(flags, LOWORD(static_cast<uintptr_t>(l)), HIWORD(static_cast<uintptr_t>(l)));
      return TRUE;
    case WM_KEYUP:
      OnKeyUp(flags, LOWORD(static_cast<uintptr_t>(l)), HIWORD(static_cast<uintptr_t>(l)));
      return TRUE;
    case WM_CHAR:
      OnChar(flags, LOWORD(static_cast<uintptr_t>(l)), HIWORD(static_cast<uintptr_t>(l)));
      return TRUE;
    case WM_SETFOCUS: OnSetFocus(FromHandle(reinterpret_cast<HWND>(w))); return TRUE;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(reinterpret_cast<HWND>(w))); return TRUE;
    case WM_CLOSE: OnClose(); return TRUE;
    // Here the handler itself decides: FALSE sends the command on to DefWindowProc, while the
    // cases above count as handled whatever their handler did.
    case WM_COMMAND: return OnCommand(w, l);
    default: return FALSE;
  }
}

// A result of -1 refuses the window.
int CWnd::OnCreate(win::CREATESTRUCT*) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() {
  // Comes first, while the handle and the former procedure are still there to take the message.
  Default();
  m_pfnSuper = nullptr;  // the window is gone: nothing to give back
  Detach();
  // Must stay last, as an override may delete the object.
  PostNcDestroy();
}
void CWnd::OnPaint() { Default(); }
win::BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<win::BOOL>(Default()); }
void CWnd::OnSize(win::UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(win::BOOL, win::UINT) { Default(); }
void CWnd::OnTimer(win::UINT_PTR) { Default(); }
void CWnd::OnMouseMove(win::UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(win::UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(win::UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(win::UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(win::UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(win::UINT, CPoint) { Default(); }
win::BOOL CWnd::OnMouseWheel(win::UINT, short, CPoint) { return static_cast<win::BOOL>(Default()); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
win::BOOL CWnd::OnSetCursor(CWnd*, win::UINT, win::UINT) { return static_cast<win::BOOL>(Default()); }
void CWnd::OnKeyDown(win::UINT, win::UINT, win::UINT) { Default(); }
void CWnd::OnKeyUp(win::UINT, win::UINT, win::UINT) { Default(); }
void CWnd::OnChar(win::UINT, win::UINT, win::UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnClose() { Default(); }
// Does not call Default: FALSE already makes WindowProc pass the command on, and it would arrive
// twice.
win::BOOL CWnd::OnCommand(win::WPARAM, win::LPARAM) { return win::FALSE; }

win::LRESULT CWnd::SendMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) const {
  return win::SendMessage(m_hWnd, message, wParam, lParam);
}
win::BOOL CWnd::PostMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) const {
  return win::PostMessage(m_hWnd, message, wParam, lParam);
}

win::BOOL CWnd::ShowWindow(int command) { return win::ShowWindow(m_hWnd, command); }

// Only the handle of after is read, which is why markers such as wndTop work here.
win::BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, win::UINT flags) {
  return win::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::MoveWindow(int x, int y, int width, int height, win::BOOL repaint) {
  win::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::MoveWindow(const win::RECT* r, win::BOOL repaint) {
  MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
}

// Converts the client origin alone and shifts the rectangle by it, so the size is kept: with the
// origin at (110, 110), (0, 0, 1, 1) becomes (110, 110, 111, 111).
void CWnd::ClientToScreen(win::RECT* r) const {
  win::POINT p{0, 0};
  win::ClientToScreen(m_hWnd, &p);
  win::OffsetRect(r, p.x, p.y);
}
void CWnd::ScreenToClient(win::RECT* r) const {
  win::POINT p{0, 0};
  // The screen's (0, 0) comes out as minus the client origin, so the same shift now undoes the one
  // above.
  win::ScreenToClient(m_hWnd, &p);
  win::OffsetRect(r, p.x, p.y);
}

// Returns the former parent, not the new one.
CWnd* CWnd::SetParent(CWnd* parent) {
  return FromHandle(win::SetParent(m_hWnd, parent ? parent->m_hWnd : nullptr));
}
CWnd* CWnd::GetParent() const { return FromHandle(win::GetParent(m_hWnd)); }

void CWnd::GetWindowText(CString& text) const {
  int n = win::GetWindowTextLength(m_hWnd);
  // One more than the length, for the closing zero.
  std::string buffer(static_cast<size_t>(n) + 1, '\0');
  int got = win::GetWindowText(m_hWnd, buffer.data(), n + 1);
  // Uses the count really copied, which leaves the closing zero out.
  text = CString(buffer.data(), got);
}

win::DWORD CWnd::GetStyle() const {
  return static_cast<win::DWORD>(win::GetWindowLongPtr(m_hWnd, win::GWL_STYLE));
}
win::DWORD CWnd::GetExStyle() const {
  return static_cast<win::DWORD>(win::GetWindowLongPtr(m_hWnd, win::GWL_EXSTYLE));
}
win::BOOL CWnd::ModifyStyle(win::DWORD remove, win::DWORD add, win::UINT) {
  // A bit named in both remove and add ends up set, since adding comes last.
  win::DWORD style = GetStyle(), next = (style & ~remove) | add;
  // FALSE also means that the style already was as asked.
  if (style == next) return win::FALSE;
  win::SetWindowLongPtr(m_hWnd, win::GWL_STYLE, static_cast<win::LONG>(next));
  return win::TRUE;
}
int CWnd::GetDlgCtrlID() const { return static_cast<int>(win::GetWindowLongPtr(m_hWnd, win::GWLP_ID)); }

CWnd* CWnd::GetDlgItem(int id) const {
  // Ids are compared as 16 bits, so -1 is looked for as 65535. Only direct children are searched,
  // and the first match is taken.
  auto wanted = static_cast<win::LONG_PTR>(static_cast<win::WORD>(id));
  for (win::HWND child = win::GetWindow(m_hWnd, win::GW_CHILD); child;
       child = win::GetWindow(child, win::GW_HWNDNEXT)) {
    if (win::GetWindowLongPtr(child, win::GWLP_ID) == wanted) return FromHandle(child);
  }
  return nullptr;
}

win::BOOL CWnd::SubclassDlgItem(win::UINT id, CWnd* parent) {
  CWnd* child = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
  // The child may be just a wrapper, so only its handle is used; SubclassWindow refuses if another
  // object already owns the window.
  return child ? SubclassWindow(child->m_hWnd) : win::FALSE;
}

// Returns the window that had the focus before, as SetCapture does for the capture.
CWnd* CWnd::SetFocus() { return FromHandle(win::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(win::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(win::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(win::GetCapture()); }

win::UINT_PTR CWnd::SetTimer(win::UINT_PTR id, win::UINT elapse, win::TIMERPROC proc) {
  return win::SetTimer(m_hWnd, id, elapse, proc);
}
win::BOOL CWnd::KillTimer(win::UINT_PTR id) { return win::KillTimer(m_hWnd, id); }

// Each DC taken here or from GetWindowDC is to be given back through ReleaseDC of the same window.
CDC* CWnd::GetDC() { return CDC::FromHandle(gdi::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(gdi::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* dc) { return dc ? gdi::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }

}  // namespace mfc
