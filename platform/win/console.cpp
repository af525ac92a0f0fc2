/*
 * Turns console calls into UTF-8 text and terminal escapes, sent either to standard output or to a
 * sink set in its place. All output goes through Emit, whose mutex also keeps the pieces of one
 * call together. Titles and colours are skipped, yet reported as successful, when output is
 * neither a terminal nor a sink, so redirected output holds plain text only.
 */
#include "platform/win/console.h"

#include <unistd.h>

#include <mutex>

#include "platform/text/code_page.h"
#include "platform/text/dbcs.h"

namespace win {
namespace {

std::mutex g_mutex;
std::function<void(std::string_view)> g_sink;

bool Emit(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_sink) {
    // Runs with g_mutex held, so the sink must not write to the console or replace itself: either
    // would lock the mutex again.
    g_sink(bytes);
    return true;
  }
  while (!bytes.empty()) {
    // write may take only part of the bytes, so the loop drops what was taken and sends the rest.
    ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool Styled() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_sink || isatty(STDOUT_FILENO);
}

// Windows numbers colours blue, green, red from the low bit; terminals red, green, blue.
int AnsiColour(unsigned bits) { return (bits & 4 ? 1 : 0) | (bits & 2 ? 2 : 0) | (bits & 1 ? 4 : 0); }

}  // namespace

BOOL AllocConsole() { return true; }

BOOL SetConsoleTitle(const char* title) {
  if (!title) return false;
  if (!Styled()) return true;
  return Emit("\x1B]0;" + qor_platform::GbkToUtf8(title) + "\x07");
}

BOOL SetConsoleTextAttribute(uint16_t attributes) {
  if (!Styled()) return true;
  int fg = AnsiColour(attributes & 7), bg = AnsiColour(attributes >> 4 & 7);
  // The leading 0 clears earlier colours, so a background left out below returns to the default.
  // Attributes 0x1E give bright yellow on blue: the low bits 6 map to 3 and make 93, background
  // bits 1 map to 4 and make 44, hence "0;93;44".
  std::string escape = "\x1B[0;" + std::to_string((attributes & FOREGROUND_INTENSITY ? 90 : 30) + fg);
  if (attributes & 0x70 || attributes & BACKGROUND_INTENSITY)
    escape += ";" + std::to_string((attributes & BACKGROUND_INTENSITY ? 100 : 40) + bg);
  return Emit(escape + "m");
}

BOOL WriteConsole(std::string_view text, uint32_t* written) {
  if (written) *written = 0;
  if (!Emit(qor_platform::GbkToUtf8(text))) return false;
  // Counts characters, not bytes: 'a' followed by one double-byte character gives 2, though it is
  // three bytes long.
  if (written) *written = static_cast<uint32_t>(qor_platform::GbkLength(text));
  return true;
}

BOOL WriteConsoleW(std::u16string_view text, uint32_t* written) {
  if (written) *written = 0;
  if (!Emit(qor_platform::Utf16ToUtf8(text))) return false;
  // Counts UTF-16 units, so a surrogate pair adds 2.
  if (written) *written = static_cast<uint32_t>(text.size());
  return true;
}

}  // namespace win

namespace qor_platform {

using namespace win;  // this file's own helpers of the win layer

void SetConsoleSink(std::function<void(std::string_view)> sink) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sink = std::move(sink);
}

}  // namespace qor_platform
