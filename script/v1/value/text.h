// qor_script_v1::Text, the UTF-16 text a Value carries: one pointer wide, so
// that a Value stays small, null while empty (an empty text costs nothing to
// copy or clear). The units live in one heap block with their length and
// room; copies are deep (a text belongs to its Value, and a Value to one
// thread), assignment and appending reuse the room they have, appending
// doubles it. Texts hold at most kMaxSize units; more throws std::bad_alloc,
// the same failure as memory exhaustion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "qor_script_export.h"

namespace qor_script_v1 {

class QOR_SCRIPT_API Text {
 public:
  static constexpr size_t kMaxSize = 0x3FFFFFFF;

  Text() noexcept = default;
  explicit Text(std::u16string_view text) { assign(text); }
  Text(const Text& other) {
    if (!other.empty()) assign(other.view());
  }
  Text(Text&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  Text& operator=(const Text& other) {
    if (other.empty()) {
      clear();
    } else if (this != &other) {
      assign(other.view());
    }
    return *this;
  }
  Text& operator=(Text&& other) noexcept {
    if (this != &other) {
      ::operator delete(block_);
      block_ = other.block_;
      other.block_ = nullptr;
    }
    return *this;
  }
  ~Text() { ::operator delete(block_); }

  // Zero-terminated; never null.
  const char16_t* c_str() const { return block_ ? block_->units() : u""; }
  size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return size() == 0; }
  std::u16string_view view() const { return {c_str(), size()}; }

  void assign(std::u16string_view text);
  // May append a view of this text itself.
  void append(std::u16string_view text);
  // Keeps the room for the next text.
  void clear() noexcept {
    if (block_) {
      block_->size = 0;
      block_->units()[0] = 0;
    }
  }

 private:
  struct Block {
    uint32_t size;
    uint32_t room;  // units, without the zero
    char16_t* units() { return reinterpret_cast<char16_t*>(this + 1); }
  };
  // Room for at least n units; keeps the first size() units.
  void Reserve(size_t n);

  Block* block_ = nullptr;
};

}  // namespace qor_script_v1
