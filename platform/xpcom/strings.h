// The strings that operations take and give: nsAString holds UTF-16
// (char16_t) units, nsACString bytes (UTF-8 where an operation says
// AUTF8String). An operation takes an in string
// as `const nsAString&` and an out string as `nsAString&`, which it replaces.
//
// Both are plain values owned by whoever declares them; the caller of an
// operation owns its out strings. Lengths count units (bytes for
// nsACString) and are at most 4 G - 1; the data is not ended by a zero
// and may hold zeros. Neither is safe to share between threads while one
// of them writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xpcom {

class nsAString {
 public:
  nsAString() = default;
  explicit nsAString(std::u16string_view text) : text_(text) {}

  const char16_t* BeginReading() const { return text_.data(); }
  uint32_t Length() const { return static_cast<uint32_t>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  std::u16string_view View() const { return text_; }

  void Assign(const char16_t* data, uint32_t length) { text_.assign(data, length); }
  void Assign(std::u16string_view text) { text_.assign(text); }
  void Append(std::u16string_view text) { text_.append(text); }
  void Truncate() { text_.clear(); }

 private:
  std::u16string text_;
};

class nsACString {
 public:
  nsACString() = default;
  explicit nsACString(std::string_view bytes) : bytes_(bytes) {}

  const char* BeginReading() const { return bytes_.data(); }
  uint32_t Length() const { return static_cast<uint32_t>(bytes_.size()); }
  bool IsEmpty() const { return bytes_.empty(); }
  std::string_view View() const { return bytes_; }

  void Assign(const char* data, uint32_t length) { bytes_.assign(data, length); }
  void Assign(std::string_view bytes) { bytes_.assign(bytes); }
  void Append(std::string_view bytes) { bytes_.append(bytes); }
  void Truncate() { bytes_.clear(); }

 private:
  std::string bytes_;
};

}  // namespace xpcom
