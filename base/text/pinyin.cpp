/*
 * Turns GBK text into strings of pinyin initials and matches, scores or summarises typed text
 * against them; it also converts between GB and Big5 in place. Init fills one set of tables, which
 * the other methods only read, so it has to run first and must not overlap with them, as nothing
 * here locks. GetPinyin is the centre: it asks the table of multiple readings first and falls back
 * on a single initial by code position. Matching, distance and the bit mask all work on its list
 * of alternatives.
 */
#include "base/text/pinyin.h"

#include <cstring>

#include "base/runtime/lazy_singleton.h"
#include "base/text/text.h"
#include "platform/file/read_whole_file.h"
#include "platform/text/dbcs.h"

namespace qor_base {

namespace {

// The first letter whose boundary lies above a character's ordinal in the
// first GB2312 block, which is ordered by pinyin (I, U and V have none).
const uint16_t kBoundaries[26] = {36,   220,  453,  637,  659,  784,  939,  1120, 1120,
                                  1415, 1515, 1763, 1914, 1995, 2003, 2125, 2282, 2341,
                                  2627, 2783, 2783, 2783, 2903, 3126, 3432, 3755};

// A data file of the folder, whole; `out` is left alone when it cannot be read.
bool ReadDataFile(const std::string& folder, const char* name, std::vector<uint8_t>& out) {
  std::string bytes;
  if (!qor_platform::ReadWholeFile(folder + "/" + name, &bytes, qor_platform::kAnyFileSize)) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : static_cast<char>(c); }

LazySingleton<PinYin> g_instance;

}  // namespace

// The tables sit behind a shared pointer, so copies of an instance see the same data and an Init
// through one of them changes it for all.
PinYin::PinYin() : tables_(std::make_shared<Tables>()) {}

PinYin* PinYin::GetInstance() { return g_instance.Get(); }

bool PinYin::Init(const char* folder) {
  std::string dir = folder ? folder : "";
  Tables& t = *tables_;

  std::vector<uint8_t> multi;
  if (ReadDataFile(dir, "MultiPy.cfg", multi)) {
    size_t start = 0;
    while (start < multi.size()) {
      size_t end = start;
      while (end < multi.size() && multi[end] != '\n') ++end;
      std::string line(multi.begin() + start, multi.begin() + end);
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // A usable line is a two-byte character followed by at least one letter, 299 bytes at most.
      // Anything else is skipped without failing the load.
      if (line.size() > 299 || line.size() < 3 || !(static_cast<unsigned char>(line[0]) & 0x80)) continue;
      bool letters = true;
      for (size_t i = 2; i < line.size(); ++i) letters = letters && IsAsciiLetter(line[i]);
      if (!letters) continue;
      for (size_t i = 2; i < line.size(); ++i) line[i] = Upper(line[i]);
      t.readings += "$" + line;
      uint16_t code = static_cast<uint16_t>(static_cast<unsigned char>(line[0]) << 8 | static_cast<unsigned char>(line[1]));
      // emplace keeps an existing entry, so the first line for a character wins, also over lines
      // read by a later Init.
      t.polyphonic.emplace(code, line.substr(2));
    }
  }

  std::vector<uint8_t> initials;
  // The result is not needed: when the file cannot be read the vector stays empty, Initial then
  // finds no entry and returns 0.
  ReadDataFile(dir, "binary1.bin", initials);
  t.initials.swap(initials);

  auto load_table = [&](const char* name, std::vector<uint8_t>& table, bool& loaded) {
    // A code table is loaded once; a later Init tries again only for one that is still missing.
    if (loaded) return;
    std::vector<uint8_t> data;
    if (!ReadDataFile(dir, name, data)) return;
    // Entries are two bytes, so a stray last byte is dropped: 5 bytes become 4.
    data.resize(data.size() & ~size_t(1));  // whole entries only
    table.swap(data);
    loaded = true;
  };
  load_table("BIGGB.TAB", t.big_gb, t.big_gb_loaded);
  load_table("GBBIG.TAB", t.gb_big, t.gb_big_loaded);
  return true;
}

int PinYin::GBorBig5(const char* text) {
  if (!text || !*text) return 0;
  int gb = 0, big5 = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
    if (*p >= 0xA1) {
      if (!p[1]) break;
      // Both bytes of a GB2312 character are 0xA1 or above, so a lower second byte speaks for
      // Big5.
      if (p[1] < 0xA1) ++big5;
      else ++gb;
      p += 2;
    } else {
      ++p;
    }
  }
  if (gb == 0 && big5 == 0) return 0;
  // Big5 also has pairs with a high second byte, so GB must lead by more than ten to one: 11
  // against 1 gives 1, 10 against 1 gives 2.
  return gb > big5 * 10 ? 1 : 2;
}

bool PinYin::BigtoGB(std::string& text) const {
  const Tables& t = *tables_;
  if (!t.big_gb_loaded) return false;
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = text[i];
    // A lead byte at the end gets trail 0, fails the range test and is left as it is.
    unsigned char trail = i + 1 < text.size() ? text[i + 1] : 0;
    if (lead >= 0xA1 && trail >= 0x40) {
      // Each lead byte has 191 entries, for trails 0x40 to 0xFE. The pair A4 40 gives 3 * 191 + 0
      // = 573, so its bytes are at 1146 and 1147.
      size_t index = static_cast<size_t>(lead - 0xA1) * 191 + (trail - 0x40);
      if (index * 2 + 1 < t.big_gb.size()) {
        text[i] = static_cast<char>(t.big_gb[index * 2]);
        text[i + 1] = static_cast<char>(t.big_gb[index * 2 + 1]);
      }
      // The pair is stepped over even when the table has no entry for it; otherwise its second
      // byte could be taken for a lead byte.
      i += 2;
    } else {
      ++i;
    }
  }
  return true;
}

bool PinYin::GBtoBig(std::string& text) const {
  const Tables& t = *tables_;
  if (!t.gb_big_loaded) return false;
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = text[i];
    unsigned char trail = i + 1 < text.size() ? text[i + 1] : 0;
    if (lead >= 0xA1 && trail >= 0xA1) {
      size_t row = lead <= 0xAF ? lead - 0xA1 : lead - 0xA7;
      // A row has 94 entries, for trails 0xA1 to 0xFE. The pair B0 A1 is in row 9, so its index is
      // 846 and its bytes are at 1692 and 1693.
      size_t index = row * 94 + (trail - 0xA1);
      if (index * 2 + 1 < t.gb_big.size()) {
        text[i] = static_cast<char>(t.gb_big[index * 2]);
        text[i + 1] = static_cast<char>(t.gb_big[index * 2 + 1]);
      }
      i += 2;
    } else {
      ++i;
    }
  }
  return true;
}

char PinYin::Initial(unsigned char lead, unsigned char trail) const {
  if (lead == 0xA3) {
    // Row 0xA3 holds the full-width forms of ASCII, 0x80 above it: trail 0xC1 gives 0x41, an 'A'.
    // Digits and signs of this row give 0.
    unsigned char c = static_cast<unsigned char>(trail - 0x80);
    return IsAsciiLetter(c) ? Upper(c) : 0;
  }
  if (lead < 0xA0) return 0;  // the GBK extension below GB2312's rows
  if (lead < 0xD8) {
    // The ordinal counts from B0 A1. For a lead of 0xA0 to 0xAF and a trail up to 0xFE it is
    // negative and wraps to a large value, so no boundary lies above it and the result is '['.
    uint16_t n = static_cast<uint16_t>((lead - 0xB0) * 94 + (trail - 0xA1));
    for (int i = 0; i < 26; ++i) {
      // The first boundary above the ordinal decides: 35 gives 'A' and 36 gives 'B'. Letters
      // without characters repeat the boundary before them, so the earlier letter is found first
      // and they are never returned.
      if (kBoundaries[i] > n) return static_cast<char>('A' + i);
    }
    return '[';
  }
  if (lead <= 0xF7) {
    // One byte for each character, 94 to a row, starting at D8 A1. A low trail can make the index
    // negative, hence the test below.
    int index = (lead - 0xD8) * 94 + (trail - 0xA1);
    const std::vector<uint8_t>& initials = tables_->initials;
    if (index < 0 || static_cast<size_t>(index) >= initials.size()) return 0;
    unsigned char c = initials[index];
    return IsAsciiLetter(c) ? Upper(c) : 0;
  }
  return 0;
}

// The pointer leads into the shared table, not to a copy; null means the character has no listed
// readings.
const std::string* PinYin::Readings(unsigned char lead, unsigned char trail) const {
  auto it = tables_->polyphonic.find(static_cast<uint16_t>(lead << 8 | trail));
  return it == tables_->polyphonic.end() ? nullptr : &it->second;
}

int PinYin::GetPinyin(const char* text, std::vector<std::string>& out) const {
  out.clear();
  if (!text) return 0;
  std::string current;
  // Until the first character with listed readings there is one string, held in current. From then
  // on the strings live in out, and each further initial is added to all of them.
  bool listing = false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    char initial = 0;
    // GBK lead bytes below 0xA0 start a double-byte character too, so that
    // their trail bytes are not read as letters.
    const bool extension = *p >= 0x81 && *p < 0xA0 && qor_platform::IsGbkTrailByte(p[1]);
    if (*p < 0xA0 && !extension) {
      unsigned char c = *p++;
      if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-') initial = Upper(c);
    } else {
      if (!p[1]) break;  // a lead byte at the end
      unsigned char lead = p[0], trail = p[1];
      p += 2;
      if (const std::string* letters = Readings(lead, trail)) {
        if (!listing) {
          // Pushed even when empty, because the loops below need one string to extend.
          out.push_back(current);
          listing = true;
        }
        const size_t existing = out.size();
        for (size_t k = 0; k + 1 < letters->size(); ++k) {
          // The copies take all letters but the last, and the originals take the last one
          // afterwards. From X and Y with readings Z and C this makes XC, YC, XZ, YZ. At the limit
          // no more copies are made, but the existing strings still grow, so none misses this
          // character.
          for (size_t j = 0; j < existing && out.size() < kMaxAlternatives; ++j) out.push_back(out[j] + (*letters)[k]);
        }
        for (size_t j = 0; j < existing; ++j) out[j] += letters->back();
        continue;
      }
      initial = Initial(lead, trail);
    }
    // Characters without an initial, such as spaces and most signs, are dropped, so they do not
    // separate the letters around them.
    if (!initial) continue;
    if (listing) {
      for (std::string& s : out) s += initial;
    } else {
      current += initial;
    }
  }
  // Text that yields no initial gives an empty list and 0, not one empty string.
  if (!listing && !current.empty()) out.push_back(current);
  return static_cast<int>(out.size());
}

bool PinYin::MatchPinyin(const char* text, const char* typed, bool prefix_only) const {
  std::vector<std::string> alternatives;
  GetPinyin(text, alternatives);
  const std::string wanted = typed ? typed : "";
  for (const std::string& s : alternatives) {
    // The alternatives are in upper case and the typed text is compared as it is, so lower-case
    // input does not match. Empty or null input matches as soon as there is one alternative.
    if (prefix_only ? s.compare(0, wanted.size(), wanted) == 0 : s.find(wanted) != std::string::npos) return true;
  }
  return false;
}

uint32_t PinYin::PinyinDistance(const char* text, const char* typed, int base, bool wildcard) const {
  std::vector<std::string> alternatives;
  GetPinyin(text, alternatives);
  // A lower score is better, so the search starts from the highest value, which is also the answer
  // when there are no alternatives.
  uint32_t best = 0xFFFFFFFFu;
  for (const std::string& s : alternatives) {
    uint32_t score = text::StrDistance(s.c_str(), typed, base, wildcard);
    if (score < best) best = score;
  }
  return best;
}

uint64_t PinYin::GetStrSumary(const char* text, bool use_pinyin) const {
  std::vector<std::string> scanned;
  // With pinyin the mask joins the characters of all alternatives, so it can hold letters that
  // never occur together in one of them.
  if (use_pinyin) GetPinyin(text, scanned);
  else if (text) scanned.emplace_back(text);
  uint64_t mask = 0;
  for (const std::string& s : scanned) {
    // Steps by whole GBK characters, so that a trail byte in the letter range sets no bit.
    for (size_t i = 0; i < s.size(); i += qor_platform::GbkCharSize(s, i)) {
      unsigned char c = s[i];
      if (IsAsciiLetter(c)) mask |= uint64_t(1) << (Upper(c) - 'A');
      else if (IsAsciiDigit(c)) mask |= uint64_t(1) << (26 + c - '0');
    }
  }
  return mask;
}

}  // namespace qor_base
