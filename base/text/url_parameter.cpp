/*
 * Percent-encodes and decodes text, and keeps key and value pairs in a sorted map that is read
 * from a query string and written back as one. Both encoders share one escaping routine, which
 * asks a table of flag bits whether a byte stays as it is. The pair store runs its decoder over
 * split keys and values when asked, and its encoder over them on output. The constructor installs
 * both functions before it parses; SetParseFunc can replace them later.
 */
#include "base/text/url_parameter.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/text/text.h"

namespace qor_base {

namespace {

// For every byte, the eUrlParseType bits that keep it unescaped.
struct KeepTable {
  uint16_t bits[256] = {};
  KeepTable() {
    for (int c = '0'; c <= '9'; ++c) bits[c] |= URL_DIGIT;
    for (int c = 'a'; c <= 'z'; ++c) bits[c] |= URL_LOWER;
    for (int c = 'A'; c <= 'Z'; ++c) bits[c] |= URL_UPPER;
    struct Set {
      unsigned flag;
      const char* chars;
    };
    static const Set kSets[] = {{URL_UNRESERVED, "-._~"},       {URL_MARK, "!'()*"},
                                {URL_BRACKET, "[]"},            {URL_GEN_DELIM, "#/:?@"},
                                {URL_SUB_DELIM, "!$&'()*+,;="}, {URL_SCRIPT_SAFE, "*+-./@_"}};
    // The sets overlap, so flags are combined with or: "*" ends up with 0x010 | 0x080 | 0x100 =
    // 0x190.
    for (const Set& set : kSets)
      for (const char* p = set.chars; *p; ++p) bits[static_cast<unsigned char>(*p)] |= set.flag;
  }
};
const KeepTable kKeep;

bool Kept(unsigned char c, unsigned flags) { return (kKeep.bits[c] & flags) != 0; }

// Kept bytes copied, a space as "+" when asked, every other byte "%XX".
std::string Escape(const std::string& text, unsigned flags, bool plus_for_space) {
  static const char kHex[] = "0123456789ABCDEF";
  // Room for the worst case of three bytes for one, so d cannot pass the end.
  std::string out(text.size() * 3, '\0');
  char* d = &out[0];
  // Unsigned, so bytes of 0x80 and above index the table and c >> 4 stays within 0 to 15.
  for (unsigned char c : text) {
    if (Kept(c, flags)) {
      *d++ = static_cast<char>(c);
    } else if (plus_for_space && c == ' ') {
      *d++ = '+';
    } else {
      d[0] = '%';
      d[1] = kHex[c >> 4];
      d[2] = kHex[c & 0xf];
      d += 3;
    }
  }
  out.resize(static_cast<size_t>(d - out.data()));
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string CUrlUtil::Encode(const std::string& text, unsigned flags) { return Escape(text, flags, false); }

std::string CUrlUtil::EncodeForHttpUtility(const std::string& text) {
  return Escape(text, URL_DIGIT | URL_LOWER | URL_UPPER, true);
}

std::string CUrlUtil::DecodeForHttpUtility(const std::string& text) {
  std::string out(text.size(), '\0');
  char* d = &out[0];
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    int hi, lo;
    // The bound keeps both digits inside the text: "%41" has n = 3 and passes at i = 0, while "%4"
    // does not and is copied.
    if (c == '%' && i + 2 < n && (hi = HexValue(text[i + 1])) >= 0 && (lo = HexValue(text[i + 2])) >= 0) {
      *d++ = static_cast<char>(hi << 4 | lo);
      i += 2;
    } else {
      *d++ = c == '+' ? ' ' : c;
    }
  }
  out.resize(static_cast<size_t>(d - out.data()));
  return out;
}

CUrlParameter::CUrlParameter(const std::string& text, bool decode, bool http_utility)
    : decoder_(&CUrlUtil::DecodeForHttpUtility) {
  if (http_utility) encoder_ = &CUrlUtil::EncodeForHttpUtility;
  else encoder_ = [](const std::string& s) { return CUrlUtil::Encode(s, URL_DIGIT | URL_LOWER | URL_UPPER); };
  AddUrlParameter(text, decode);
}

// An empty function turns its direction off: texts are then stored or written unchanged.
void CUrlParameter::SetParseFunc(Coder encoder, Coder decoder) {
  encoder_ = std::move(encoder);
  decoder_ = std::move(decoder);
}

int CUrlParameter::AddUrlParameter(const std::string& text, bool decode) {
  std::vector<std::string> pieces;
  text::QorStrSplit('&', text, pieces);
  int added = 0;
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    // Split at the first "=" and before decoding, so "a=b=c" gives the value "b=c" and a decoded
    // "%26" or "%3D" cannot act as a separator.
    size_t eq = piece.find('=');
    std::string key = piece.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : piece.substr(eq + 1);
    if (decode && decoder_) {
      key = decoder_(key);
      value = decoder_(value);
    }
    // emplace leaves a key already stored alone; keys are compared after decoding.
    if (params_.emplace(std::move(key), std::move(value)).second) ++added;
  }
  return added;
}

int CUrlParameter::AddUrlParameter(const CUrlParameter& other) {
  int added = 0;
  for (const auto& kv : other.params_) {
    if (params_.insert(kv).second) ++added;
  }
  return added;
}

bool CUrlParameter::IsKeyExsit(const std::string& key) const { return params_.count(key) != 0; }

void CUrlParameter::SetString(const std::string& key, const std::string& value) { params_[key] = value; }

void CUrlParameter::SetBuffer(const std::string& key, const void* bytes, size_t length) {
  // A length of 0 never reads bytes, which may then be null; zero bytes inside the value are kept.
  params_[key] = length ? std::string(static_cast<const char*>(bytes), length) : std::string();
}

bool CUrlParameter::GetString(const std::string& key, std::string& value) const {
  auto it = params_.find(key);
  if (it == params_.end()) return false;
  value = it->second;
  return true;
}

// An absent key gives a null pointer, a key with an empty value a buffer made for 0 bytes.
std::shared_ptr<_buffer<unsigned char>> CUrlParameter::GetBuffer(const std::string& key) const {
  auto it = params_.find(key);
  if (it == params_.end()) return nullptr;
  auto buffer = MakeBuffer(it->second.size());
  if (!it->second.empty()) std::memcpy(buffer->data(), it->second.data(), it->second.size());
  return buffer;
}

void CUrlParameter::DelKey(const std::string& key) { params_.erase(key); }

// The map's order decides the output, and "=" is written even for an empty value: "b=2&a" comes
// back as "a=&b=2".
std::string CUrlParameter::GetUrlParameter() const {
  std::string out;
  bool first = true;
  for (const auto& kv : params_) {
    if (!first) out += '&';
    first = false;
    out += encoder_ ? encoder_(kv.first) : kv.first;
    out += '=';
    out += encoder_ ? encoder_(kv.second) : kv.second;
  }
  return out;
}

}  // namespace qor_base
