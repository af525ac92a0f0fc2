// Query strings (key=value&key=value) read and written through exchangeable
// encode and decode functions, and the percent-encodings they use.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/text/byte_buffer.h"
#include "qor_base_export.h"

namespace qor_base {

// Bits of the bytes that CUrlUtil::Encode leaves unescaped.
enum eUrlParseType : unsigned {
  URL_DIGIT = 0x001,        // 0-9
  URL_LOWER = 0x002,        // a-z
  URL_UPPER = 0x004,        // A-Z
  URL_UNRESERVED = 0x008,   // - . _ ~
  URL_MARK = 0x010,         // ! ' ( ) *
  URL_BRACKET = 0x020,      // [ ]
  URL_GEN_DELIM = 0x040,    // # / : ? @
  URL_SUB_DELIM = 0x080,    // ! $ & ' ( ) * + , ; =
  URL_SCRIPT_SAFE = 0x100,  // * + - . / @ _
};

class QOR_BASE_API CUrlUtil {
 public:
  // Bytes the flags keep are copied, every other byte becomes "%XX".
  static std::string Encode(const std::string& text, unsigned flags);
  // Digits and letters copied, a space as "+", every other byte "%XX".
  static std::string EncodeForHttpUtility(const std::string& text);
  // "%XX" (either case) and "+" decoded; a "%" without two hex digits is kept.
  static std::string DecodeForHttpUtility(const std::string& text);
};

class QOR_BASE_API CUrlParameter {
 public:
  using Coder = std::function<std::string(const std::string&)>;
  using Map = std::map<std::string, std::string>;

  // Decodes with DecodeForHttpUtility; encodes with EncodeForHttpUtility
  // when http_utility, otherwise leaves only digits and letters unescaped.
  explicit CUrlParameter(const std::string& text = std::string(), bool decode = false,
                         bool http_utility = false);
  virtual ~CUrlParameter() = default;

  void SetParseFunc(Coder encoder, Coder decoder);

  // Adds the keys of a query string not yet present (the first occurrence
  // wins); a piece without "=" is a key with an empty value. Returns the
  // number of keys added.
  int AddUrlParameter(const std::string& text, bool decode);
  // Adds the keys of the other store that this one lacks.
  int AddUrlParameter(const CUrlParameter& other);

  bool IsKeyExsit(const std::string& key) const;
  void SetString(const std::string& key, const std::string& value);
  void SetBuffer(const std::string& key, const void* bytes, size_t length);
  bool GetString(const std::string& key, std::string& value) const;
  // A copy of the value's bytes; empty when the key is absent.
  std::shared_ptr<_buffer<unsigned char>> GetBuffer(const std::string& key) const;
  void DelKey(const std::string& key);

  // Every parameter in key order, encoded, joined by "&".
  std::string GetUrlParameter() const;

  Map::const_iterator begin() const { return params_.begin(); }
  Map::const_iterator end() const { return params_.end(); }

 private:
  Map params_;
  Coder encoder_;
  Coder decoder_;
};

}  // namespace qor_base
