// The rich-text tags that formatted cells and other display texts carry:
// "<*" NAME "=" VALUE "*>" TEXT "<*" NAME "*>", nothing escaped. The
// writers below wrap one text in one tag; the skinned controls read them.
//
// Each writer returns 0 and leaves the output as it was when the text is
// null; otherwise it replaces the whole output with the tagged text and
// returns 1. Any thread may call them.
#pragma once

#include <cstdint>
#include <string>

#include "qor_core_export.h"

namespace qor_core {

// The system colours; a tag names them by their text (SysColorName).
enum SysColor : int32_t {
  kBackground = 0,
  kText = 1,
  kAxis = 2,
  kUpLine = 3,
  kDownLine = 4,
  kBarLine = 5,
  kTendLine = 6,
  kIndiLine1 = 7,  // to kIndiLine1 + 15, "INDILINE16"
  kUpText = 23,
  kEquText = 24,
  kDownText = 25,
  kHilight = 26,
  kGrid = 27,
  kCyq1 = 28,
  kCyq2 = 29,
  kCyq3 = 30,
  kSelfIndex = 31,
  kLstColName = 32,
  kLstStkName = 33,
  kKwbToolBack = 34,
  kKwbToolLine = 35,
  kKwbToolText = 36,
  kKwbToolHiText = 37,
  kMmpBuyVol = 38,
  kMmpSellVol = 39,
  kTradeInfo = 40,
};

enum SysFont : int32_t { kStdFont = 0, kSmallFont = 1 };

// "TEXT", "UPTEXT", ...; "" outside 0 to 40.
QOR_CORE_API const char* SysColorName(SysColor color);
// "STDFONT", "SMALLFONT"; "" for any other value.
QOR_CORE_API const char* SysFontName(SysFont font);

// Colours are 32-bit RGB values with red in the low byte; their tag value
// is "%2X%2X%2X" of red, green and blue (blank-padded).
QOR_CORE_API int TagFontColor(std::string& out, const char* text, uint32_t rgb);
QOR_CORE_API int TagBkColor(std::string& out, const char* text, uint32_t rgb);
QOR_CORE_API int TagSysFontColor(std::string& out, const char* text, SysColor color);
QOR_CORE_API int TagSysBkColor(std::string& out, const char* text, SysColor color);
QOR_CORE_API int TagFont(std::string& out, const char* text, const char* font_name);
QOR_CORE_API int TagSysFont(std::string& out, const char* text, SysFont font);
QOR_CORE_API int TagFontSize(std::string& out, const char* text, int size);
QOR_CORE_API int TagIcon(std::string& out, const char* text, int icon);
QOR_CORE_API int TagFontBold(std::string& out, const char* text, bool bold);
QOR_CORE_API int TagFontItalic(std::string& out, const char* text, bool italic);
QOR_CORE_API int TagUnderLine(std::string& out, const char* text, bool underline);

}  // namespace qor_core
