// The console: the process's standard output, with the colours of the
// Windows console turned into terminal escapes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

constexpr uint16_t FOREGROUND_BLUE = 0x01, FOREGROUND_GREEN = 0x02, FOREGROUND_RED = 0x04,
                   FOREGROUND_INTENSITY = 0x08, BACKGROUND_BLUE = 0x10, BACKGROUND_GREEN = 0x20,
                   BACKGROUND_RED = 0x40, BACKGROUND_INTENSITY = 0x80;

// Opens the console; true also when it is open already.
QOR_PLATFORM_API BOOL AllocConsole();
// The title of the terminal window (GBK).
QOR_PLATFORM_API BOOL SetConsoleTitle(const char* title);
// Colours of the text written from now on (FOREGROUND_* | BACKGROUND_*).
QOR_PLATFORM_API BOOL SetConsoleTextAttribute(uint16_t attributes);
// Writes GBK or UTF-16 text as UTF-8; *written counts the characters taken.
QOR_PLATFORM_API BOOL WriteConsole(std::string_view text, uint32_t* written);
QOR_PLATFORM_API BOOL WriteConsoleW(std::u16string_view text, uint32_t* written);

}  // namespace win

namespace qor_platform {

// Tests: every byte that would reach the terminal (UTF-8 text and escapes)
// goes to the sink instead while one is set; an empty sink restores the terminal.
QOR_PLATFORM_API void SetConsoleSink(std::function<void(std::string_view)> sink);

}  // namespace qor_platform
