#include "platform/text/code_page.h"

#include <cstring>

#include "platform/text/dbcs.h"
#include "platform/text/gbk_table.h"

namespace win {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendGbk(std::string_view in, std::u16string* out) {
  out->reserve(out->size() + in.size());
  for (size_t i = 0; i < in.size();) {
    unsigned char b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      out->push_back(b);
      ++i;
    } else if (GbkCharSize(in, i) == 2) {
      char16_t c = gbk::DecodePair(b, static_cast<unsigned char>(in[i + 1]));
      out->push_back(c ? c : u'?');
      i += 2;
    } else {
      // 0x80 is the euro sign; 0xFF and a lead byte without its trail are no character.
      out->push_back(b == 0x80 ? u'\u20AC' : u'?');
      ++i;
    }
  }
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
  if (b >= 0xC2 && b <= 0xDF) {
    more = 1, c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    more = 2, c = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    more = 3, c = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return kReplacement;
  }
  for (int k = 0; k < more; ++k) {
    if (*i >= in.size()) return kReplacement;
    unsigned char t = static_cast<unsigned char>(in[*i]);
    if (k == 0 ? (t < lo || t > hi) : (t < 0x80 || t > 0xBF)) return kReplacement;
    c = c << 6 | (t & 0x3F);
    ++*i;
  }
  return c;
}

void AppendUtf8(std::string_view in, std::u16string* out) {
  out->reserve(out->size() + in.size());
  for (size_t i = 0; i < in.size();) {
    uint32_t c = NextUtf8(in, &i);
    if (c >= 0x10000) {
      c -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 | c >> 10));
      out->push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(c));
    }
  }
}

// The code point at `i` and the units it takes; an unpaired surrogate stands alone.
uint32_t NextUtf16(std::u16string_view in, size_t* i) {
  char16_t u = in[(*i)++];
  if (u >= 0xD800 && u <= 0xDBFF && *i < in.size() && in[*i] >= 0xDC00 && in[*i] <= 0xDFFF)
    return 0x10000 + ((u - 0xD800) << 10) + (in[(*i)++] - 0xDC00);
  return u;
}

bool IsSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

void AppendAsUtf8(std::u16string_view in, std::string* out) {
  out->reserve(out->size() + in.size());
  for (size_t i = 0; i < in.size();) {
    uint32_t c = NextUtf16(in, &i);
    if (IsSurrogate(c)) c = kReplacement;
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | c >> 6));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | c >> 12));
      out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | c >> 18));
      out->push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

// Returns whether the default character was used.
bool AppendAsGbk(std::u16string_view in, std::string* out, std::string_view default_char) {
  bool used = false;
  out->reserve(out->size() + in.size() * 2);
  for (size_t i = 0; i < in.size();) {
    uint32_t c = NextUtf16(in, &i);
    uint16_t code = c == 0 ? 0 : c < 0x10000 ? gbk::Encode(static_cast<char16_t>(c)) : 0;
    if (c != 0 && code == 0) {
      out->append(default_char);
      used = true;
    } else if (code >= 0x100) {
      out->push_back(static_cast<char>(code >> 8));
      out->push_back(static_cast<char>(code & 0xFF));
    } else {
      out->push_back(static_cast<char>(code));
    }
  }
  return used;
}

// The first character of a caller's default character, "?" without one.
std::string_view DefaultChar(const char* given) {
  if (!given || !*given) return "?";
  return std::string_view(given, GbkCharSize(std::string_view(given, given[1] ? 2 : 1), 0));
}

bool IsGbkPage(uint32_t code_page) { return code_page == CP_ACP || code_page == CP_GBK; }

template <typename Unit>
int CopyOut(const std::basic_string<Unit>& text, Unit* dst, int dst_len) {
  if (text.size() > static_cast<size_t>(INT32_MAX)) return 0;
  int n = static_cast<int>(text.size());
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
    if (used_default) *used_default = used;
  } else if (code_page == CP_UTF8) {
    if (default_char || used_default) return 0;
    AppendAsUtf8(in, &out);
  } else {
    return 0;
  }
  return CopyOut(out, dst, dst_len);
}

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

std::string GbkToUtf8(std::string_view gbk) { return Utf16ToUtf8(GbkToUtf16(gbk)); }

std::string Utf8ToGbk(std::string_view utf8) { return Utf16ToGbk(Utf8ToUtf16(utf8)); }

}  // namespace win
