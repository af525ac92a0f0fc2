/*
 * Keeps a single in-process table of byte strings keyed by format number, together with the thread
 * that has it open. A thread opens the clipboard, empties, sets or reads it, and then closes it;
 * each of these steps fails for a thread that does not hold it, while asking whether a format is
 * available needs no opening. One mutex guards both the table and the owner. Only one of the two
 * text formats is stored at a time, and a read of the other converts it on the spot.
 */
#include "platform/win/clipboard.h"

#include <map>
#include <mutex>
#include <thread>

#include "platform/text/code_page.h"

namespace win {
namespace {

std::mutex g_mutex;

struct Clipboard {
  std::optional<std::thread::id> owner;
  std::map<uint32_t, std::string> data;
} g_clipboard;

// Takes no lock itself, so the caller must hold g_mutex. With no owner the comparison is false, as
// an empty optional equals no thread id.
bool OpenedByThisThread() { return g_clipboard.owner == std::this_thread::get_id(); }

}  // namespace

BOOL OpenClipboard() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The owner may open again, but openings are not counted: a single CloseClipboard gives it up.
  if (g_clipboard.owner && !OpenedByThisThread()) return false;
  g_clipboard.owner = std::this_thread::get_id();
  return true;
}

BOOL CloseClipboard() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!OpenedByThisThread()) return false;
  g_clipboard.owner.reset();
  return true;
}

BOOL EmptyClipboard() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!OpenedByThisThread()) return false;
  g_clipboard.data.clear();
  return true;
}

BOOL SetClipboardData(uint32_t format, const std::string& data) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!OpenedByThisThread()) return false;
  // GetClipboardData makes room for size() / 2 units and then copies every byte, so an odd count
  // would not fit: 5 bytes would go into 2 units.
  if (format == CF_UNICODETEXT && data.size() % 2) return false;
  g_clipboard.data[format] = data;
  // The other text format is made on demand from the newest one.
  if (format == CF_TEXT) g_clipboard.data.erase(CF_UNICODETEXT);
  if (format == CF_UNICODETEXT) g_clipboard.data.erase(CF_TEXT);
  return true;
}

std::optional<std::string> GetClipboardData(uint32_t format) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!OpenedByThisThread()) return std::nullopt;
  auto it = g_clipboard.data.find(format);
  if (it != g_clipboard.data.end()) return it->second;
  if (format == CF_TEXT) {
    auto u = g_clipboard.data.find(CF_UNICODETEXT);
    if (u == g_clipboard.data.end()) return std::nullopt;
    std::u16string text(u->second.size() / 2, u'\0');
    // Copies the bytes into real char16_t storage, since the stored string promises no alignment
    // for 16-bit units.
    u->second.copy(reinterpret_cast<char*>(text.data()), u->second.size());
    return qor_platform::Utf16ToGbk(text);
  }
  if (format == CF_UNICODETEXT) {
    auto t = g_clipboard.data.find(CF_TEXT);
    if (t == g_clipboard.data.end()) return std::nullopt;
    std::u16string text = qor_platform::GbkToUtf16(t->second);
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  }
  return std::nullopt;
}

BOOL IsClipboardFormatAvailable(uint32_t format) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_clipboard.data.count(format)) return true;
  bool text = g_clipboard.data.count(CF_TEXT) || g_clipboard.data.count(CF_UNICODETEXT);
  // Either text format counts as available when the other is stored, matching the conversion in
  // GetClipboardData.
  return text && (format == CF_TEXT || format == CF_UNICODETEXT);
}

}  // namespace win
