// Built-ins over data in the data center's cache: tables stored as a data
// proxy answer stores them, under one object and period, and an environment
// on that object with its window open at both ends.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/table/table.h"
#include "formula/builtins/memory_functions.h"
#include "formula/runtime/data_center.h"
#include "formula/runtime/data_group.h"
#include "formula/runtime/environment.h"
#include "formula/runtime/mem_block.h"

namespace qor_formula_test {

using qor_formula::FirstValidIndex;

constexpr double kNone = qor_formula::kInvalidValue;
constexpr int32_t kFirstDay = 1426844107;

struct FreeBlock {
  void operator()(MemBlock* block) const { FreeMem(block); }
};
using Block = std::unique_ptr<MemBlock, FreeBlock>;

inline Block Scalar(double value) { return Block(AllocMemWithInit(-1, value)); }
inline Block Fresh(int count) { return Block(AllocMem(count)); }
inline Block Series(const std::vector<double>& values) {
  Block block(AllocMem(static_cast<int>(values.size())));
  for (size_t i = 0; i < values.size(); ++i) block->data[i] = values[i];
  return block;
}
inline std::vector<double> Values(const MemBlock* block) {
  if (!block) return {};
  return std::vector<double>(block->data, block->data + qor_formula::MemBlockSize(block));
}

class CachedDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qor_formula::DataCenter::SetProxy(0);
    ASSERT_TRUE(qor_formula::DataCenter::GetInstance()->Init());
    env_.reset(qor_formula::Environment::NewInstace());
    env_->SetObjects({"600000"});
    env_->SetPeriod(kPeriodDay);
    env_->SetCycle(-1, -1);
    env_->first_run = false;
  }
  void TearDown() override {
    env_.reset();
    qor_formula::DataCenter::GetInstance()->UnInit();
  }
  qor_formula::Environment* env() { return env_.get(); }

  // Rows of the schema ("time:i;..."), filled by fill(rows), stored for the
  // object under group and the environment's period.
  void Store(int group, const std::string& schema, int n, const std::function<void(table_t*)>& fill,
             const char* object = "600000") {
    table_t* rows = table_create(schema.c_str(), n, "");
    fill(rows);
    table_t* top = table_create("obj:32c;data:t", 1, "");
    table_set_table_raw(top, 0, 1, rows);
    qor_formula::DataCenter::GetInstance()->SetData(group, object, env_->GetPeriod(), top, false, -1);
    table_destory(top);
  }
  // Bars of group 4001 at times[i] with float columns; the run's time axis
  // becomes the bar times.
  void StoreBars(const std::vector<int32_t>& times,
                 const std::vector<std::pair<const char*, std::vector<double>>>& columns) {
    std::string schema = "time:i";
    for (const auto& column : columns) schema += std::string(";") + column.first + ":f";
    Store(4001, schema, static_cast<int>(times.size()), [&](table_t* rows) {
      for (size_t i = 0; i < times.size(); ++i) {
        table_set_int(rows, static_cast<int>(i), 0, times[i]);
        for (size_t c = 0; c < columns.size(); ++c)
          table_set_float(rows, static_cast<int>(i), static_cast<int>(c + 1),
                          static_cast<float>(columns[c].second[i]));
      }
    });
    env_->cycle_times = times;
  }
  // Day bars from kFirstDay.
  void StoreDayBars(const std::vector<std::pair<const char*, std::vector<double>>>& columns) {
    std::vector<int32_t> times(columns.front().second.size());
    for (size_t i = 0; i < times.size(); ++i) times[i] = kFirstDay + 86400 * static_cast<int32_t>(i);
    StoreBars(times, columns);
  }

  struct EnvReleaser {
    void operator()(qor_formula::Environment* env) const { env->Release(); }
  };
  std::unique_ptr<qor_formula::Environment, EnvReleaser> env_;
};

}  // namespace qor_formula_test
