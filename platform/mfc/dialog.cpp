/*
 * Runs modal dialogs from templates stored as module resources. DoModal looks up the template,
 * creates a hidden window and its controls, then pumps messages until EndDialog sets ended_.
 * Button clicks and the Enter and Escape keys both arrive at OnCommand, which leads to OnOK or
 * OnCancel and so to EndDialog. The window is destroyed only after the loop, on DoModal's way out.
 */
#include "platform/mfc/dialog.h"

#include <cstring>
#include <mutex>
#include <string>

#include "platform/mfc/module_state.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/resource.h"

namespace qor_platform {
namespace {

std::mutex g_hook_mutex;
std::function<void(win::HWND)> g_hook;

}  // namespace

bool RegisterDialogTemplate(win::HMODULE module, win::UINT id, const DialogTemplate* table) {
  // The resource holds the bytes of the pointer, not the table, so the table must outlive the
  // registration.
  std::string bytes(sizeof table, '\0');
  std::memcpy(bytes.data(), &table, sizeof table);
  return AddResource(module, win::RT_DIALOG(), win::MAKEINTRESOURCE(id), std::move(bytes));
}

const DialogTemplate* FindDialogTemplate(win::HMODULE module, win::UINT id) {
  win::HRSRC found = win::FindResource(module, win::MAKEINTRESOURCE(id), win::RT_DIALOG());
  // A resource of any other size cannot be a stored pointer and counts as not found.
  if (!found || win::SizeofResource(module, found) != sizeof(const DialogTemplate*)) return nullptr;
  const DialogTemplate* table = nullptr;
  std::memcpy(&table, win::LockResource(win::LoadResource(module, found)), sizeof table);
  return table;
}

// Edges are converted after adding, so neighbours meet despite truncation: x 1 with cx 1 ends at
// pixel 3, exactly where an item at x 2 starts.
win::RECT DialogUnitsToPixels(short x, short y, short cx, short cy) {
  auto px = [](int v) { return v * 6 / 4; };
  auto py = [](int v) { return v * 13 / 8; };
  return {px(x), py(y), px(x + cx), py(y + cy)};
}

void SetModalDialogHook(std::function<void(win::HWND)> hook) {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  g_hook = std::move(hook);
}

}  // namespace qor_platform

namespace mfc {

CDialogEx::CDialogEx(win::UINT template_id, CWnd* parent) : template_id_(template_id), parent_(parent) {}

bool CDialogEx::MakeControls(const qor_platform::DialogTemplate& table) {
  qor_platform::RegisterControlClasses();
  for (size_t i = 0; i < table.count; ++i) {
    const qor_platform::DialogItem& item = table.items[i];
    win::RECT r = qor_platform::DialogUnitsToPixels(item.x, item.y, item.cx, item.cy);
    // Going through WORD keeps an id of -1 as 65535 instead of sign-extending it to pointer width.
    auto id = static_cast<uintptr_t>(static_cast<win::WORD>(item.id));
    if (!win::CreateWindowEx(0, item.class_name, item.text, win::WS_CHILD | win::WS_VISIBLE | item.style,
                             r.left, r.top, r.right - r.left, r.bottom - r.top, m_hWnd,
                             static_cast<win::HMENU>(id), nullptr, nullptr))
      return false;
  }
  return true;
}

win::INT_PTR CDialogEx::DoModal() {
  win::HINSTANCE module = AfxFindResourceHandle(win::MAKEINTRESOURCE(template_id_), win::RT_DIALOG());
  const qor_platform::DialogTemplate* table = qor_platform::FindDialogTemplate(module, template_id_);
  if (!table) return -1;
  win::RECT size = qor_platform::DialogUnitsToPixels(0, 0, table->cx, table->cy);
  win::HWND owner = parent_ ? parent_->GetSafeHwnd() : nullptr;
  // WS_VISIBLE is masked out so the window stays hidden until OnInitDialog has run.
  if (!CreateEx(0, nullptr, table->caption, table->style & ~win::WS_VISIBLE, 0, 0, size.right,
                size.bottom, owner, win::HMENU{}))
    return -1;
  // Must precede OnInitDialog, which may already call EndDialog. The -1 remains if making the
  // controls or GetMessage fails.
  ended_ = false;
  result_ = -1;
  // An owner that was already disabled is left so afterwards.
  const bool disabled_owner = owner && win::IsWindowEnabled(owner);
  if (disabled_owner) win::EnableWindow(owner, win::FALSE);
  if (MakeControls(*table)) {
    OnInitDialog();
    if (!ended_) ShowWindow(win::SW_SHOW);
    std::function<void(win::HWND)> hook;
    {
      std::lock_guard<std::mutex> lock(qor_platform::g_hook_mutex);
      // Copied so the hook runs without the lock and may itself call SetModalDialogHook.
      hook = qor_platform::g_hook;
    }
    if (hook && !ended_) hook(m_hWnd);
    while (!ended_) {
      win::MSG msg;
      win::BOOL got = win::GetMessage(&msg, nullptr, 0, 0);
      if (got == 0) {
        // WM_QUIT is posted again so that the outer message loop ends too.
        win::PostQuitMessage(static_cast<int>(msg.wParam));
        result_ = win::IDCANCEL;
        break;
      }
      if (got < 0) break;
      const bool ours = msg.hwnd && (msg.hwnd == m_hWnd || win::IsChild(m_hWnd, msg.hwnd));
      if (ours && msg.message == win::WM_KEYDOWN &&
          (msg.wParam == win::VK_RETURN || msg.wParam == win::VK_ESCAPE)) {
        // The high word is 0, equal to BN_CLICKED, so OnCommand treats the key as a button click.
        SendMessage(win::WM_COMMAND, msg.wParam == win::VK_RETURN ? win::IDOK : win::IDCANCEL);
        continue;
      }
      win::TranslateMessage(&msg);
      win::DispatchMessage(&msg);
    }
  }
  // Done before DestroyWindow, since on Windows a disabled owner cannot be activated when the
  // dialog goes away.
  if (disabled_owner) win::EnableWindow(owner, win::TRUE);
  DestroyWindow();
  return result_;
}

void CDialogEx::EndDialog(int result) {
  ended_ = true;
  result_ = result;
  win::PostMessage(m_hWnd, win::WM_NULL, 0, 0);  // wakes the modal loop
}

win::BOOL CDialogEx::OnInitDialog() { return win::TRUE; }
void CDialogEx::OnOK() { EndDialog(win::IDOK); }
void CDialogEx::OnCancel() { EndDialog(win::IDCANCEL); }
void CDialogEx::OnClose() { OnCancel(); }

win::BOOL CDialogEx::OnCommand(win::WPARAM wParam, win::LPARAM) {
  // Other notifications, such as a list's selection change, are left unhandled.
  if (win::HIWORD(wParam) != win::BN_CLICKED) return win::FALSE;
  switch (win::LOWORD(wParam)) {
    case win::IDOK: OnOK(); return win::TRUE;
    case win::IDCANCEL: OnCancel(); return win::TRUE;
    default: return win::FALSE;
  }
}

}  // namespace mfc
