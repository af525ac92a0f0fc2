// The one record of every symbol and semantic value, a text and a flags word,
// and the pool that holds such records by index.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace exprfront {

// Flags of a symbol or value.
constexpr uint16_t kKindMask = 0x000F;  // low four bits: the kind below
constexpr uint16_t kKindScalar = 0x0;   // one value
constexpr uint16_t kKindArray = 0x1;    // an array declared with a size
constexpr uint16_t kKindSeries = 0x2;   // a value per bar
constexpr uint16_t kFlagNumeric = 0x0010;
constexpr uint16_t kFlagString = 0x0020;
constexpr uint16_t kFlagParameter = 0x2000;  // supplied by the translator's caller
constexpr uint16_t kFlagAssigned = 0x4000;   // first defined by ":="
constexpr uint16_t kFlagOutput = 0x8000;

// How a value that per-bar code computes would be computed over the whole
// series; the code writer defines it.
struct BarRecipe;

struct SemValue {
  SemValue() = default;
  SemValue(std::string text, uint16_t flags, std::shared_ptr<const BarRecipe> recipe = nullptr)
      : text(std::move(text)), flags(flags), recipe(std::move(recipe)) {}

  std::string text;  // a symbol's name, or the Lua text of a value
  uint16_t flags = 0;
  std::shared_ptr<const BarRecipe> recipe;  // for values of per-bar code, else null
};

// Records addressed by index. A popped record stays allocated and is reused
// by the next push.
class SemValuePool {
 public:
  int Push(const std::string& text, uint16_t flags);
  int Push(const SemValue& value);
  void Pop();
  // The record at `index` while it is in use, else null.
  SemValue* At(size_t index);
  const SemValue* At(size_t index) const;
  size_t Used() const { return used; }

 private:
  std::vector<std::unique_ptr<SemValue>> records;
  size_t used = 0;
};

}  // namespace exprfront
