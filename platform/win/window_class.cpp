// The process-wide table of window classes.
#include <map>

#include "platform/text/dbcs.h"
#include "platform/win/last_error.h"
#include "platform/win/window_class_internal.h"

namespace win {

namespace detail {

namespace {
// Keeps one process-wide map from lower-cased class name to a shared class record. Registration
// adds a record, unregistration removes it once its window count is zero, and lookups go through
// FindClassLocked, whose caller must already hold the window lock. That lock also guards the atom
// counter. The map is allocated on first use and never deleted, so it stays usable while static
// objects are destroyed at exit.
std::map<std::string, std::shared_ptr<WindowClassRecord>>& Classes() {
  static auto* classes = new std::map<std::string, std::shared_ptr<WindowClassRecord>>;
  return *classes;
}
ATOM g_next_atom = 0xC000;
}  // namespace

std::shared_ptr<WindowClassRecord> FindClassLocked(const char* name) {
  if (!name) return nullptr;
  auto it = Classes().find(qor_platform::GbkToLower(name));
  return it == Classes().end() ? nullptr : it->second;
}

}  // namespace detail

HICON LoadIcon(HINSTANCE instance, uint32_t id) {
  // Accepts 32512 to 32516 with a null instance; the number itself is the handle.
  if (instance || id < IDI_APPLICATION || id > IDI_INFORMATION) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return id;
}

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc || wc->cbWndExtra < 0 ||
      wc->cbClsExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> lock(detail::WindowLock());
  std::string key = qor_platform::GbkToLower(wc->lpszClassName);
  auto& classes = detail::Classes();
  if (classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto rec = std::make_shared<detail::WindowClassRecord>();
  rec->wc = *wc;
  // The name keeps its registered spelling; only the map key is lower-cased.
  rec->name = wc->lpszClassName;
  rec->wc.lpszClassName = nullptr;  // the caller's text may not outlive the call
  rec->wc.lpszMenuName = nullptr;
  rec->atom = detail::g_next_atom++;
  // When the increment wraps to 0, numbering restarts at 0xC000, because 0 is the failure result.
  if (detail::g_next_atom == 0) detail::g_next_atom = 0xC000;
  classes[key] = rec;
  return rec->atom;
}

BOOL UnregisterClass(const char* class_name, HINSTANCE) {
  std::lock_guard<std::mutex> lock(detail::WindowLock());
  if (!class_name) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  auto& classes = detail::Classes();
  auto it = classes.find(qor_platform::GbkToLower(class_name));
  if (it == classes.end()) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (it->second->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  classes.erase(it);
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE, const char* class_name, WNDCLASS* out) {
  std::lock_guard<std::mutex> lock(detail::WindowLock());
  auto rec = detail::FindClassLocked(class_name);
  if (!rec) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (out) {
    *out = rec->wc;
    // The record holds no name pointer, so the caller's own comes back, in the caller's spelling.
    out->lpszClassName = class_name;
  }
  return TRUE;
}

}  // namespace win
