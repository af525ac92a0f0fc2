/*
 * Manages the single heap block behind a Text. Reserve only provides room and carries over
 * existing units; assign and append then write the units, the size and the closing zero, so a
 * first block from Reserve is not terminated until they do. Both accept a view into the text's own
 * block.
 */
#include "script/v1/value/text.h"

#include <cstring>
#include <new>

namespace qor_script_v1 {

void Text::Reserve(size_t n) {
  if (block_ && block_->room >= n) return;
  if (n > kMaxSize) throw std::bad_alloc();
  size_t room = block_ ? static_cast<size_t>(block_->room) * 2 : 0;
  if (room < n) room = n;
  if (room < 7) room = 7;
  if (room > kMaxSize) room = kMaxSize;
  auto* block = static_cast<Block*>(::operator new(sizeof(Block) + (room + 1) * sizeof(char16_t)));
  block->room = static_cast<uint32_t>(room);
  block->size = 0;
  if (block_) {
    block->size = block_->size;
    // The extra unit carries the closing zero along.
    std::memcpy(block->units(), block_->units(), (block_->size + 1) * sizeof(char16_t));
    ::operator delete(block_);
  }
  block_ = block;
}

void Text::assign(std::u16string_view text) {
  if (text.empty()) return clear();
  if (!block_ || block_->room < text.size()) {
    // A fresh block of the exact size: the old one may hold the source.
    Text fresh;
    fresh.Reserve(text.size());
    std::memcpy(fresh.block_->units(), text.data(), text.size() * sizeof(char16_t));
    fresh.block_->size = static_cast<uint32_t>(text.size());
    fresh.block_->units()[text.size()] = 0;
    *this = std::move(fresh);
    return;
  }
  // The source may overlap this block, which memcpy does not allow.
  std::memmove(block_->units(), text.data(), text.size() * sizeof(char16_t));
  block_->size = static_cast<uint32_t>(text.size());
  block_->units()[text.size()] = 0;
}

void Text::append(std::u16string_view text) {
  if (text.empty()) return;
  const size_t old = size();
  // Compared by subtraction so that the sum can't overflow; old is at most kMaxSize.
  if (text.size() > kMaxSize - old) throw std::bad_alloc();
  if (!block_ || block_->room < old + text.size()) {
    // The source may lie in the block that Reserve frees: copy it first.
    const std::u16string copy(text);
    Reserve(old + text.size());
    std::memcpy(block_->units() + old, copy.data(), copy.size() * sizeof(char16_t));
  } else {
    std::memmove(block_->units() + old, text.data(), text.size() * sizeof(char16_t));
  }
  block_->size = static_cast<uint32_t>(old + text.size());
  block_->units()[block_->size] = 0;
}

}  // namespace qor_script_v1
