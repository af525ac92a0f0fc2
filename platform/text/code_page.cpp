/*
 * Converts text between code page 936, UTF-8 and UTF-16. The Append functions do the work: each
 * one grows the output to a worst-case size, writes through a raw pointer and trims the string to
 * what was written. The two calls with Windows signatures check their arguments, choose an Append
 * function by code page, convert into a temporary string and let CopyOut apply the buffer rules,
 * so asking for a length costs a full conversion. The whole-text functions at the end reach the
 * same Append functions without a buffer or a terminating zero.
 */
#include "platform/text/code_page.h"

#include <cstring>

#include "platform/text/dbcs.h"
#include "platform/text/gbk_table_internal.h"

namespace win {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The character of the 936 text at *i, moving *i past it.
inline char16_t NextGbk(const char16_t* table, std::string_view in, size_t* i) {
  unsigned char b = static_cast<unsigned char>(in[*i]);
  if (b < 0x80) {
    ++*i;
    return b;
  }
  // A size of 2 proves that a next byte exists and that both bytes are in range, which keeps the
  // table index in DecodePair within bounds.
  if (qor_platform::GbkCharSize(in, *i) == 2) {
    char16_t c = qor_platform::gbk::DecodePair(table, b, static_cast<unsigned char>(in[*i + 1]));
    *i += 2;
    // A pair without a character consumes both bytes and yields a single '?'.
    return c ? c : u'?';
  }
  ++*i;
  // 0x80 is the euro sign; 0xFF and a lead byte without its trail are no character.
  return b == 0x80 ? u'\u20AC' : u'?';
}

// Appends after whatever the string already holds; the table pointer is fetched once for the whole
// loop.
void AppendGbk(std::string_view in, std::u16string* out) {
  const char16_t* table = qor_platform::gbk::DecodeTable();
  size_t start = out->size();
  out->resize(start + in.size());  // never more units than bytes
  char16_t* p = out->data() + start;
  for (size_t i = 0; i < in.size();) *p++ = NextGbk(table, in, &i);
  out->resize(static_cast<size_t>(p - out->data()));
}

// Decodes one well-formed UTF-8 sequence at `i`; on a malformed one, returns
// U+FFFD and skips its longest well-formed start (at least one byte).
uint32_t NextUtf8(std::string_view in, size_t* i) {
  unsigned char b = static_cast<unsigned char>(in[*i]);
  ++*i;
  if (b < 0x80) return b;
  int more;
  uint32_t c;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they fall through to the
  // replacement, like stray continuation bytes.
  if (b >= 0xC2 && b <= 0xDF) {
    more = 1, c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    more = 2, c = b & 0x0F;
    // A smaller second byte would encode a value below 0x800, which has a shorter form.
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    more = 3, c = b & 0x07;
    // Below 0x90 the value would fit in three bytes; after 0xF4, a byte above 0x8F would pass
    // U+10FFFF.
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return kReplacement;
  }
  for (int k = 0; k < more; ++k) {
    if (*i >= in.size()) return kReplacement;
    unsigned char t = static_cast<unsigned char>(in[*i]);
    // The offending byte is not consumed, so it is decoded afresh on the next call: E4 B8 41 gives
    // U+FFFD and then 'A'.
    if (k == 0 ? (t < lo || t > hi) : (t < 0x80 || t > 0xBF)) return kReplacement;
    // Each continuation byte adds six bits: E4 B8 AD goes 0x4, 0x138, 0x4E2D.
    c = c << 6 | (t & 0x3F);
    ++*i;
  }
  return c;
}

void AppendUtf8(std::string_view in, std::u16string* out) {
  size_t start = out->size();
  out->resize(start + in.size());  // a four-byte sequence makes only two units
  char16_t* p = out->data() + start;
  for (size_t i = 0; i < in.size();) {
    uint32_t c = NextUtf8(in, &i);
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600 here, whose upper bits give 0xD83D and lower ten bits 0xDE00.
      c -= 0x10000;
      *p++ = static_cast<char16_t>(0xD800 | c >> 10);
      *p++ = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    } else {
      *p++ = static_cast<char16_t>(c);
    }
  }
  out->resize(static_cast<size_t>(p - out->data()));
}

// The code point at `i` and the units it takes; an unpaired surrogate stands alone.
inline uint32_t NextUtf16(std::u16string_view in, size_t* i) {
  char16_t u = in[(*i)++];
  // The bounds test comes before the look at the next unit, so a high surrogate at the end is
  // returned alone. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  if (u >= 0xD800 && u <= 0xDBFF && *i < in.size() && in[*i] >= 0xDC00 && in[*i] <= 0xDFFF)
    return 0x10000 + ((u - 0xD800) << 10) + (in[(*i)++] - 0xDC00);
  return u;
}

bool IsSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Writes the UTF-8 form of a code point (a surrogate becomes U+FFFD).
inline char* PutUtf8(uint32_t c, char* p) {
  // This must precede the choice of length, or a surrogate would take the three-byte branch and
  // come out as ill-formed UTF-8.
  if (IsSurrogate(c)) c = kReplacement;
  if (c < 0x80) {
    *p++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *p++ = static_cast<char>(0xC0 | c >> 6);
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *p++ = static_cast<char>(0xE0 | c >> 12);
    *p++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *p++ = static_cast<char>(0xF0 | c >> 18);
    *p++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
    *p++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return p;
}

void AppendAsUtf8(std::u16string_view in, std::string* out) {
  size_t start = out->size();
  // A surrogate pair takes four bytes for its two units, well within the bound.
  out->resize(start + in.size() * 3);  // at most three bytes a unit
  char* p = out->data() + start;
  for (size_t i = 0; i < in.size();) p = PutUtf8(NextUtf16(in, &i), p);
  out->resize(static_cast<size_t>(p - out->data()));
}

void AppendGbkAsUtf8(std::string_view in, std::string* out) {
  const char16_t* table = qor_platform::gbk::DecodeTable();
  size_t start = out->size();
  // The worst case is the single byte 0x80, whose euro sign takes three bytes in UTF-8.
  out->resize(start + in.size() * 3);  // a byte makes at most three
  char* p = out->data() + start;
  for (size_t i = 0; i < in.size();) {
    if (static_cast<unsigned char>(in[i]) < 0x80) {
      *p++ = in[i++];
    } else {
      p = PutUtf8(NextGbk(table, in, &i), p);
    }
  }
  out->resize(static_cast<size_t>(p - out->data()));
}

// Returns whether the default character was used.
bool AppendAsGbk(std::u16string_view in, std::string* out, std::string_view default_char) {
  const uint16_t* table = qor_platform::gbk::EncodeTable();
  bool used = false;
  size_t start = out->size();
  // The bound relies on default_char having at most two bytes; a longer one would write past the
  // end. DefaultChar and the literal in Utf16ToGbk keep to that.
  out->resize(start + in.size() * 2);  // at most two bytes a unit, a default included
  char* p = out->data() + start;
  for (size_t i = 0; i < in.size();) {
    uint32_t c = NextUtf16(in, &i);
    // The table covers only the 0x10000 single units, so a larger code point must not index it.
    uint16_t code = c < 0x10000 ? table[c] : 0;
    // Code 0 means that there is no 936 form, except for U+0000 itself, which the next branch
    // tells apart by testing c.
    if (code >= 0x100) {
      *p++ = static_cast<char>(code >> 8);
      *p++ = static_cast<char>(code & 0xFF);
    } else if (code != 0 || c == 0) {
      *p++ = static_cast<char>(code);
    } else {
      // A surrogate pair arrives here as one code point and so gets one default, not two.
      for (char d : default_char) *p++ = d;
      used = true;
    }
  }
  out->resize(static_cast<size_t>(p - out->data()));
  return used;
}

// The first character of a caller's default character, "?" without one.
std::string_view DefaultChar(const char* given) {
  // The view takes in a second byte only when the first is not the last before the zero, so
  // nothing past the terminator is read. The result points into the caller's string, which must
  // outlive it.
  if (!given || !*given) return "?";
  return std::string_view(given, qor_platform::GbkCharSize(std::string_view(given, given[1] ? 2 : 1), 0));
}

bool IsGbkPage(uint32_t code_page) { return code_page == CP_ACP || code_page == CP_GBK; }

template <typename Unit>
int CopyOut(const std::basic_string<Unit>& text, Unit* dst, int dst_len) {
  // Lengths are reported as int, so a longer result counts as a failure rather than wrapping
  // round.
  if (text.size() > static_cast<size_t>(INT32_MAX)) return 0;
  int n = static_cast<int>(text.size());
  // The length query is answered before dst is looked at, so dst may be null here. A buffer that
  // is too short is left untouched.
  if (dst_len == 0) return n;
  if (!dst || dst_len < n) return 0;
  std::memcpy(dst, text.data(), text.size() * sizeof(Unit));
  return n;
}

}  // namespace

uint32_t GetACP() { return CP_GBK; }

int MultiByteToWideChar(uint32_t code_page, const char* src, int src_len, char16_t* dst,
                        int dst_len) {
  if (!src || src_len < -1 || src_len == 0 || dst_len < 0) return 0;
  // With -1 the terminating zero is converted and counted like other text; with an explicit length
  // no zero is added to the output.
  std::string_view in(src, src_len == -1 ? std::strlen(src) + 1 : static_cast<size_t>(src_len));
  std::u16string out;
  if (IsGbkPage(code_page))
    AppendGbk(in, &out);
  else if (code_page == CP_UTF8)
    AppendUtf8(in, &out);
  else
    return 0;
  return CopyOut(out, dst, dst_len);
}

int WideCharToMultiByte(uint32_t code_page, const char16_t* src, int src_len, char* dst,
                        int dst_len, const char* default_char, bool* used_default) {
  // Cleared ahead of the checks, so a call that fails them still leaves a defined value.
  if (used_default) *used_default = false;
  if (!src || src_len < -1 || src_len == 0 || dst_len < 0) return 0;
  size_t n = 0;
  if (src_len == -1) {
    while (src[n]) ++n;
    ++n;
  } else {
    n = static_cast<size_t>(src_len);
  }
  std::u16string_view in(src, n);
  std::string out;
  if (IsGbkPage(code_page)) {
    bool used = AppendAsGbk(in, &out, DefaultChar(default_char));
    // Stored before CopyOut runs, so the flag is also valid for a length query or when the buffer
    // proves too small.
    if (used_default) *used_default = used;
  } else if (code_page == CP_UTF8) {
    if (default_char || used_default) return 0;
    AppendAsUtf8(in, &out);
  } else {
    return 0;
  }
  return CopyOut(out, dst, dst_len);
}

}  // namespace win

namespace qor_platform {

using win::AppendAsGbk;
using win::AppendAsUtf8;
using win::AppendGbk;
using win::AppendGbkAsUtf8;
using win::AppendUtf8;

std::u16string GbkToUtf16(std::string_view gbk) {
  std::u16string out;
  AppendGbk(gbk, &out);
  return out;
}

std::string Utf16ToGbk(std::u16string_view utf16) {
  std::string out;
  AppendAsGbk(utf16, &out, "?");
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  AppendUtf8(utf8, &out);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  AppendAsUtf8(utf16, &out);
  return out;
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  AppendGbkAsUtf8(gbk, &out);
  return out;
}

// Replacement happens in two steps: malformed bytes first become U+FFFD, which is then looked up
// in the 936 table like any other unit.
std::string Utf8ToGbk(std::string_view utf8) { return Utf16ToGbk(Utf8ToUtf16(utf8)); }

}  // namespace qor_platform
