// Pinyin initials of Chinese text (code page 936) for finding items by the
// initials of their names, and double-byte conversion between GB and Big5.
// The data comes from four files in a folder given to Init: "MultiPy.cfg"
// (characters with several readings), "binary1.bin" (initials of the second
// GB2312 block), "BIGGB.TAB" and "GBBIG.TAB" (the two code tables).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API PinYin {
 public:
  // A text with many characters of several readings would have a number of
  // alternatives that grows as their product; beyond this many no more are made.
  static constexpr size_t kMaxAlternatives = 256;

  // An empty instance; the process-wide one is GetInstance().
  PinYin();
  static PinYin* GetInstance();

  // Loads the data files of the folder (system text); always true.
  bool Init(const char* folder);

  // 0: no double-byte pairs, 1: GB, 2: Big5.
  static int GBorBig5(const char* text);
  // In place; false when the table is not loaded.
  bool BigtoGB(std::string& text) const;
  bool GBtoBig(std::string& text) const;

  // Every alternative string of upper-case initials; their number.
  int GetPinyin(const char* text, std::vector<std::string>& out) const;
  // Whether an alternative begins with (prefix_only) or contains the typed text.
  bool MatchPinyin(const char* text, const char* typed, bool prefix_only) const;
  // The best text::StrDistance score of the typed text over the alternatives;
  // all bits set when none matches.
  uint32_t PinyinDistance(const char* text, const char* typed, int base, bool wildcard) const;
  // Bits 0-25 for the letters A-Z and 26-35 for the digits that occur.
  uint64_t GetStrSumary(const char* text, bool use_pinyin) const;

 private:
  struct Tables {
    std::vector<uint8_t> big_gb;  // two bytes an entry
    bool big_gb_loaded = false;
    std::vector<uint8_t> gb_big;
    bool gb_big_loaded = false;
    std::string readings;  // "$", character, letters; entry after entry
    std::unordered_map<uint16_t, std::string> polyphonic;  // the first entry of each character
    std::vector<uint8_t> initials;
  };

  char Initial(unsigned char lead, unsigned char trail) const;
  const std::string* Readings(unsigned char lead, unsigned char trail) const;

  std::shared_ptr<Tables> tables_;
};

}  // namespace qor_base
