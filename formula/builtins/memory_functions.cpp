/*
 * Gives generated code its own numeric blocks to make, copy, fill and free. The exported functions
 * are thin calls into the MemBlock runtime, and the table at the end describes them to the
 * translator with a prototype and a record each.
 */
#include "formula/builtins/memory_functions.h"

#include <iterator>

#include "formula/runtime/mem_block.h"
#include "formula/runtime/series_section_internal.h"

using qor_formula::kInvalidValue;

MemBlock* AllocMem(int count) { return qor_formula::NewMemBlock(count, kInvalidValue); }

MemBlock* AllocMemWithInit(int count, double value) { return qor_formula::NewMemBlock(count, value); }

MemBlock* CloneMem(const MemBlock* block) {
  // A scalar has count -1 and so passes this test; only an empty series is turned away.
  if (!block || block->count == 0) return nullptr;
  return qor_formula::CopyMemBlock(block, qor_formula::MemBlockSize(block), 0);
}

MemBlock* FillMem(MemBlock* block, double value) {
  // Slots are stored as doubles straight through data, so a block of another type must not get in
  // here.
  if (block && block->type == qor_formula::kBlockDouble) {
    const int size = qor_formula::MemBlockSize(block);
    for (int i = 0; i < size; ++i) block->data[i] = value;
    // The loop writes past the block setters, so the change is reported to SeriesSection once all
    // slots are filled.
    qor_formula::SeriesSection::Written(block);
  }
  return block;
}

void FreeMem(MemBlock* block) { qor_formula::DeleteMemBlock(block); }

namespace qor_formula {

namespace {

using exprfront::kCallNewBlock;
using exprfront::kCallRuntime;
using exprfront::kParamBlock;
using exprfront::kParamConstBlock;
using exprfront::kParamDouble;
using exprfront::kParamInt;
using exprfront::kResultBlock;
using exprfront::kResultNone;

// The prototype strings must match the exported C signatures, because calls through the FFI
// convert their arguments by them.
void WriteAllocMem(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "int");
}
void WriteAllocMemWithInit(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "int,double");
}
void WriteCloneMem(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "const void *");
}
void WriteFillMem(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,double");
}
void WriteFreeMem(const std::string& name, std::string& out) {
  AppendPrototype(out, "void", name, "void *");
}

// The three functions that return a fresh block carry kCallNewBlock.
bool RegistAllocMem(FormulaAPIInfo& r) {
  return FinishRecord(r, "申请固定大小的内存", kCallRuntime | kCallNewBlock, kResultBlock,
                      {{"count", kParamInt, "内存块数量"}});
}
bool RegistAllocMemWithInit(FormulaAPIInfo& r) {
  return FinishRecord(r, "申请固定大小并设置指定值的内存", kCallRuntime | kCallNewBlock, kResultBlock,
                      {{"count", kParamInt, "内存块数量"}, {"value", kParamDouble, "初始值"}});
}
bool RegistCloneMem(FormulaAPIInfo& r) {
  return FinishRecord(r, "克隆内存块", kCallRuntime | kCallNewBlock, kResultBlock,
                      {{"count", kParamConstBlock, "内存块"}});
}
// No kCallNewBlock here: FillMem returns the block it was given, and marking it as new would give
// one block two owners.
bool RegistFillMem(FormulaAPIInfo& r) {
  return FinishRecord(r, "使用固定的值填充内存块", kCallRuntime, kResultBlock,
                      {{"data", kParamBlock, "需要填充的内存块"}, {"value", kParamDouble, "初始值"}});
}
// The result kind is none, in step with the void return type in WriteFreeMem.
bool RegistFreeMem(FormulaAPIInfo& r) {
  return FinishRecord(r, "释放内存块", kCallRuntime, kResultNone,
                      {{"ptr", kParamBlock, "需要释放的内存块"}});
}

// clang-format off
constexpr BuiltinEntry kMemoryFunctions[] = {
    {"AllocMem", &WriteAllocMem, &RegistAllocMem},
    {"AllocMemWithInit", &WriteAllocMemWithInit, &RegistAllocMemWithInit},
    {"CloneMem", &WriteCloneMem, &RegistCloneMem},
    {"FillMem", &WriteFillMem, &RegistFillMem},
    {"FreeMem", &WriteFreeMem, &RegistFreeMem},
};
// clang-format on

}  // namespace

// Returns the static table, which the caller only reads.
const BuiltinEntry* MemoryFunctions(size_t* count) {
  *count = std::size(kMemoryFunctions);
  return kMemoryFunctions;
}

}  // namespace qor_formula
