#include "base/text/url_parameter.h"

#include <cstring>
#include <vector>

#include "base/text/text.h"

namespace qor_base {

namespace {

bool Kept(unsigned char c, unsigned flags) {
  if ((flags & URL_DIGIT) && c >= '0' && c <= '9') return true;
  if ((flags & URL_LOWER) && c >= 'a' && c <= 'z') return true;
  if ((flags & URL_UPPER) && c >= 'A' && c <= 'Z') return true;
  struct Set {
    unsigned flag;
    const char* chars;
  };
  static const Set kSets[] = {{URL_UNRESERVED, "-._~"},   {URL_MARK, "!'()*"},
                              {URL_BRACKET, "[]"},        {URL_GEN_DELIM, "#/:?@"},
                              {URL_SUB_DELIM, "!$&'()*+,;="}, {URL_SCRIPT_SAFE, "*+-./@_"}};
  if (c == 0) return false;
  for (const Set& s : kSets) {
    if ((flags & s.flag) && std::strchr(s.chars, c)) return true;
  }
  return false;
}

void AppendEscape(std::string& out, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xf];
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string CUrlUtil::Encode(const std::string& text, unsigned flags) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (Kept(c, flags)) out += static_cast<char>(c);
    else AppendEscape(out, c);
  }
  return out;
}

std::string CUrlUtil::EncodeForHttpUtility(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (Kept(c, URL_DIGIT | URL_LOWER | URL_UPPER)) out += static_cast<char>(c);
    else if (c == ' ') out += '+';
    else AppendEscape(out, c);
  }
  return out;
}

std::string CUrlUtil::DecodeForHttpUtility(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    int hi, lo;
    if (c == '%' && i + 2 < text.size() && (hi = HexValue(text[i + 1])) >= 0 && (lo = HexValue(text[i + 2])) >= 0) {
      out += static_cast<char>(hi << 4 | lo);
      i += 2;
    } else if (c == '+') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

CUrlParameter::CUrlParameter(const std::string& text, bool decode, bool http_utility)
    : decoder_(&CUrlUtil::DecodeForHttpUtility) {
  if (http_utility) encoder_ = &CUrlUtil::EncodeForHttpUtility;
  else encoder_ = [](const std::string& s) { return CUrlUtil::Encode(s, URL_DIGIT | URL_LOWER | URL_UPPER); };
  AddUrlParameter(text, decode);
}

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
    size_t eq = piece.find('=');
    std::string key = piece.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : piece.substr(eq + 1);
    if (decode && decoder_) {
      key = decoder_(key);
      value = decoder_(value);
    }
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
  params_[key] = length ? std::string(static_cast<const char*>(bytes), length) : std::string();
}

bool CUrlParameter::GetString(const std::string& key, std::string& value) const {
  auto it = params_.find(key);
  if (it == params_.end()) return false;
  value = it->second;
  return true;
}

std::shared_ptr<_buffer<unsigned char>> CUrlParameter::GetBuffer(const std::string& key) const {
  auto it = params_.find(key);
  if (it == params_.end()) return nullptr;
  auto buffer = MakeBuffer(it->second.size());
  if (!it->second.empty()) std::memcpy(buffer->data(), it->second.data(), it->second.size());
  return buffer;
}

void CUrlParameter::DelKey(const std::string& key) { params_.erase(key); }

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
