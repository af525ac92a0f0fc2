// Windows without a display: classes with procedures and styles, windows owned
// by the thread that creates them, parents, children and popups, rectangles
// and coordinates, show state, window words, subclassing. Drawing comes from a
// layer that attaches a surface to a window (WindowSurface).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/win/message_ids.h"
#include "platform/win/window_types.h"
#include "qor_platform_export.h"

namespace win {

// The handle of a system icon (IDI_*); 0 for any other number or module.
QOR_PLATFORM_API HICON LoadIcon(HINSTANCE instance, uint32_t id);

// Classes are process-wide and named without regard to case; the instance
// handle is kept but not part of the name. 0 with ERROR_CLASS_ALREADY_EXISTS
// for a second registration.
QOR_PLATFORM_API ATOM RegisterClass(const WNDCLASS* wc);
// FALSE with ERROR_CLASS_HAS_WINDOWS while windows of the class exist.
QOR_PLATFORM_API BOOL UnregisterClass(const char* class_name, HINSTANCE instance);
QOR_PLATFORM_API BOOL GetClassInfo(HINSTANCE instance, const char* class_name, WNDCLASS* out);

// The window belongs to the calling thread. parent is the parent of a
// WS_CHILD window and the owner of any other. WM_NCCREATE (FALSE refuses) and
// WM_CREATE (-1 refuses) get the CREATESTRUCT; then WM_SIZE and WM_MOVE.
// CW_USEDEFAULT counts as 0. For a child, menu is its id.
QOR_PLATFORM_API HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* title, DWORD style,
                                     int x, int y, int width, int height, HWND parent, HMENU menu,
                                     HINSTANCE instance, void* param);
inline HWND CreateWindow(const char* class_name, const char* title, DWORD style, int x, int y, int width,
                         int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  return CreateWindowEx(0, class_name, title, style, x, y, width, height, parent, menu, instance, param);
}

// Only the owner thread destroys a window (else ERROR_ACCESS_DENIED): owned
// popups first, then WM_DESTROY to the window and its children (parents
// first), WM_NCDESTROY (children first). Messages sent to it afterwards give 0.
QOR_PLATFORM_API BOOL DestroyWindow(HWND hwnd);
// False for null, stale and destroyed handles.
QOR_PLATFORM_API BOOL IsWindow(HWND hwnd);
// The owner thread's id; 0 for a dead handle.
QOR_PLATFORM_API DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id);

QOR_PLATFORM_API HWND GetParent(HWND hwnd);  // the parent of a child, else the owner
// Makes `parent` (null: the desktop) the window's parent: the window moves
// to the top of the parent's children and keeps its position numbers, which
// now count in the new parent's client area; a shown window is repainted. A
// window without WS_CHILD takes the parent too, as on Windows, and keeps its
// owner. Returns the previous parent: null with ERROR_SUCCESS for a window
// that had none; null on failure, with ERROR_INVALID_WINDOW_HANDLE for a
// dead window or parent and ERROR_INVALID_PARAMETER for a parent that is
// the window or lies below it.
QOR_PLATFORM_API HWND SetParent(HWND child, HWND parent);
QOR_PLATFORM_API HWND GetAncestor(HWND hwnd, UINT flags);
QOR_PLATFORM_API HWND GetWindow(HWND hwnd, UINT cmd);
QOR_PLATFORM_API BOOL IsChild(HWND parent, HWND hwnd);

// A window has no frame here: its client area is the whole window.
QOR_PLATFORM_API BOOL GetWindowRect(HWND hwnd, RECT* screen);
QOR_PLATFORM_API BOOL GetClientRect(HWND hwnd, RECT* client);
QOR_PLATFORM_API BOOL ClientToScreen(HWND hwnd, POINT* p);
QOR_PLATFORM_API BOOL ScreenToClient(HWND hwnd, POINT* p);
// Converts count points from from's client area to to's (null is the screen).
QOR_PLATFORM_API int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// Positions are in the parent's client area for children, on the screen
// otherwise. WM_MOVE and WM_SIZE follow a change; repaint invalidates.
QOR_PLATFORM_API BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
QOR_PLATFORM_API BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);

// The window at a point of the screen: of the visible, enabled top-level
// windows that hold it (topmost ones first, then by z-order, top first), its
// deepest visible, enabled child holding it (again topmost child first);
// hidden and disabled windows are passed over. Null when no window holds it.
// Windows of every thread count.
QOR_PLATFORM_API HWND WindowFromPoint(POINT screen);
// The immediate child of `parent` that holds a point of parent's client area,
// the topmost first: any child (hidden and disabled ones too), or with the
// Ex form's CWP_SKIP* flags not those. `parent` itself when no child holds
// it; null when the point is outside parent's client area or parent is dead.
QOR_PLATFORM_API HWND ChildWindowFromPoint(HWND parent, POINT client);
QOR_PLATFORM_API HWND ChildWindowFromPointEx(HWND parent, POINT client, UINT flags);

// Returns whether the window was visible before. Showing invalidates the
// window; hiding drops the update regions of it and its children.
QOR_PLATFORM_API BOOL ShowWindow(HWND hwnd, int cmd);
// The window and all its ancestors have WS_VISIBLE.
QOR_PLATFORM_API BOOL IsWindowVisible(HWND hwnd);
// Disabled windows get no injected input. Returns whether it was disabled.
QOR_PLATFORM_API BOOL EnableWindow(HWND hwnd, BOOL enable);
QOR_PLATFORM_API BOOL IsWindowEnabled(HWND hwnd);

// A window's text is kept in UTF-16, so that a text set in UTF-16 keeps
// every character; the GBK forms convert (a character GBK lacks reads as
// "?"). Lengths count bytes (GBK) or units (UTF-16); GetWindowText writes at
// most size - 1 of them and a zero, never half a character.
QOR_PLATFORM_API BOOL SetWindowText(HWND hwnd, const char* text);
QOR_PLATFORM_API int GetWindowText(HWND hwnd, char* buffer, int size);
QOR_PLATFORM_API int GetWindowTextLength(HWND hwnd);
QOR_PLATFORM_API BOOL SetWindowTextW(HWND hwnd, const char16_t* text);
QOR_PLATFORM_API int GetWindowTextW(HWND hwnd, char16_t* buffer, int size);
QOR_PLATFORM_API int GetWindowTextLengthW(HWND hwnd);
QOR_PLATFORM_API int GetClassName(HWND hwnd, char* buffer, int size);

// GWLP_WNDPROC (subclassing), GWLP_USERDATA, GWLP_ID, GWL_STYLE, GWL_EXSTYLE,
// GWLP_HWNDPARENT, GWLP_HINSTANCE, or a byte offset into cbWndExtra. Returns
// the previous value; 0 with ERROR_INVALID_PARAMETER for a bad index.
QOR_PLATFORM_API LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
QOR_PLATFORM_API LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

QOR_PLATFORM_API LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// WM_NCCREATE gives TRUE, WM_CLOSE destroys the window, WM_PAINT validates,
// WM_ERASEBKGND reports erased when the class has a background brush,
// WM_MOUSEWHEEL goes on to the parent; the rest gives 0.
QOR_PLATFORM_API LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace win

namespace qor_platform {

// What a device-context and bitmap layer attaches to a window: told of size
// changes and of painting, so that it can keep a bitmap of the client area.
// Each new window gets the drawing layer's (qor_platform::GdiWindowSurface,
// platform/gdi/window_surface.h); SetWindowSurface replaces it.
class QOR_PLATFORM_API WindowSurface {
 public:
  virtual ~WindowSurface();
  virtual void OnResize(win::HWND hwnd, int width, int height);
  // The device context of a BeginPaint for the rectangle, or null.
  virtual win::HDC BeginPaint(win::HWND hwnd, const win::RECT& paint);
  virtual void EndPaint(win::HWND hwnd, win::HDC dc);
  virtual void OnDestroy(win::HWND hwnd);
};
QOR_PLATFORM_API bool SetWindowSurface(win::HWND hwnd, std::shared_ptr<WindowSurface> surface);
QOR_PLATFORM_API std::shared_ptr<WindowSurface> GetWindowSurface(win::HWND hwnd);

// For a framework that ties its own objects to windows (mfc::CWnd): `hook`
// is called once, with the next window the calling thread creates, after its
// handle exists and before its first message (WM_NCCREATE), so that it can
// subclass the window whatever its class's procedure. A later call replaces
// a hook not yet used; an empty function clears it.
QOR_PLATFORM_API void HookNextWindow(std::function<void(win::HWND)> hook);

}  // namespace qor_platform
