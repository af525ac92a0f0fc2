// Blocks and environments for the built-ins' tests: series and scalars from
// plain numbers, read back as vectors; the invalid value as kNone.
#pragma once

#include <memory>
#include <vector>

#include "formula/builtins/memory_functions.h"
#include "formula/runtime/environment.h"
#include "formula/runtime/mem_block.h"

namespace qor_formula_test {

constexpr double kNone = qor_formula::kInvalidValue;

struct BlockDeleter {
  void operator()(MemBlock* block) const { FreeMem(block); }
};
using Block = std::unique_ptr<MemBlock, BlockDeleter>;

inline Block Series(const std::vector<double>& values) {
  Block block(AllocMem(static_cast<int>(values.size())));
  if (values.empty()) block->count = 0;
  for (size_t i = 0; i < values.size(); ++i) block->data[i] = values[i];
  return block;
}
inline Block Scalar(double value) { return Block(AllocMemWithInit(-1, value)); }
inline Block Fresh(int count) { return Block(AllocMem(count)); }

inline std::vector<double> Values(const MemBlock* block) {
  return std::vector<double>(block->data, block->data + qor_formula::MemBlockSize(block));
}

struct EnvDeleter {
  void operator()(qor_formula::Environment* env) const { env->Release(); }
};
using Env = std::unique_ptr<qor_formula::Environment, EnvDeleter>;

// A calculation-pass environment over bars time-axis positions.
inline Env CalcEnv(int bars = 0) {
  Env env(qor_formula::Environment::NewInstace());
  env->first_run = false;
  for (int i = 0; i < bars; ++i) env->cycle_times.push_back(1700000000 + i * 86400);
  return env;
}

}  // namespace qor_formula_test
