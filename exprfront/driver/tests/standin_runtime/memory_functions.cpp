// The memory helpers and Output of the stand-in runtime.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "standin_blocks.h"
#include "standin_environment.h"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace standin {

// Allocates an 8-byte header plus one 8-byte slot per position, with at least one slot. A count of
// -1 is kept as the mark of a scalar; 0 and the other negative counts become a series of one slot.
MemBlock* NewBlock(int count, double value) {
  int slots = count >= 1 ? count : 1;
  auto* block = static_cast<MemBlock*>(std::malloc(8 + 8 * static_cast<size_t>(slots)));
  block->type = 0;
  block->count = count >= 1 ? count : (count == -1 ? -1 : 1);
  for (int i = 0; i < slots; ++i) block->data[i] = value;
  return block;
}

// A scalar answers 0 even when its value is kInvalid, so a caller that cares must test the value
// itself. A series without a valid slot answers its count, which Range then refuses as a start.
int FirstValid(const MemBlock* block) {
  if (block->count == -1) return 0;
  for (int i = 0; i < block->count; ++i)
    if (Get(block, i) != kInvalid) return i;
  return block->count;
}

bool Fits(const MemBlock* argument, const MemBlock* result) {
  return argument && (argument->type == 0 || argument->type == 2) &&
         (argument->count == -1 || argument->count == result->count);
}

bool IsResult(const MemBlock* result) { return result && result->type == 0 && result->count != -1; }

// With 10 slots and start 3, current -1 gives 3 up to but not including 10, current 5 gives 5 to
// 6, and current 2 fails. On failure from and to are left unset.
bool Range(int current, int start, const MemBlock* result, int& from, int& to) {
  if (current < -1 || current >= result->count || start >= result->count) return false;
  if (current == -1) {
    from = start;
    to = result->count;
  } else {
    if (current < start) return false;
    from = current;
    to = current + 1;
  }
  return true;
}

}  // namespace standin

using standin::NewBlock;

STANDIN_EXPORT MemBlock* AllocMem(int count) { return NewBlock(count, standin::kInvalid); }

STANDIN_EXPORT MemBlock* AllocMemWithInit(int count, double value) { return NewBlock(count, value); }

STANDIN_EXPORT MemBlock* CloneMem(const MemBlock* block) {
  if (!block || (block->type != 0 && block->type != 2) || block->count == 0) return nullptr;
  // Size turns the scalar count -1 into one slot, so a scalar copies 16 bytes.
  size_t bytes = 8 + 8 * static_cast<size_t>(standin::Size(block));
  auto* copy = static_cast<MemBlock*>(std::malloc(bytes));
  std::memcpy(copy, block, bytes);
  return copy;
}

STANDIN_EXPORT MemBlock* FillMem(MemBlock* block, double value) {
  if (block && block->type == 0)
    for (int i = 0; i < standin::Size(block); ++i) block->data[i] = value;
  return block;
}

STANDIN_EXPORT void FreeMem(MemBlock* block) { std::free(block); }

STANDIN_EXPORT void Output(void* env, const MemBlock* data, const char* name) {
  auto* environment = static_cast<exprfront_test::StandinEnvironment*>(env);
  if (!environment || environment->registration || !data || !name) return;
  std::vector<double>& values = environment->outputs[name];
  // A second call under the same name replaces the earlier values, yet its name is appended to
  // outputOrder again.
  values.clear();
  for (int i = 0; i < standin::Size(data); ++i) values.push_back(standin::Get(data, i));
  environment->outputOrder.push_back(name);
}
