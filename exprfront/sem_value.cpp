/*
 * Runs a stack over separately allocated records, with `used` as its top, so a pointer to a record
 * stays valid when the vector grows.
 */
#include "exprfront/sem_value_internal.h"

namespace exprfront {

int SemValuePool::Push(const std::string& text, uint16_t flags) {
  if (used == records.size()) records.emplace_back(new SemValue);
  SemValue& record = *records[used];
  record.text = text;
  record.flags = flags;
  // A reused record still holds the popped value's recipe; the copying Push sets its own
  // afterwards.
  record.recipe.reset();
  return static_cast<int>(used++);
}

int SemValuePool::Push(const SemValue& value) {
  int index = Push(value.text, value.flags);
  records[static_cast<size_t>(index)]->recipe = value.recipe;
  return index;
}

void SemValuePool::Pop() {
  if (used > 0) --used;
}

SemValue* SemValuePool::At(size_t index) { return index < used ? records[index].get() : nullptr; }

const SemValue* SemValuePool::At(size_t index) const {
  return index < used ? records[index].get() : nullptr;
}

}  // namespace exprfront
