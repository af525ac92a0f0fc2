// The schema pool from many threads: one schema per text, shared by every table.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/table/tests/table_fixture.h"

namespace {

using namespace qor_base_test;

TEST(SchemaPool, ThreadsShareOneSchemaPerText) {
  constexpr int kThreads = 8;
  std::vector<const char*> texts(kThreads * 50);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 50; ++k) {
        std::string schema = "v:i;n" + std::to_string(k % 5) + ":s";
        table_t* t = table_create(schema.c_str(), 2, "");
        table_set_str(t, 1, 1, "x", 1);
        texts[static_cast<size_t>(i * 50 + k)] = table_schema(t);
        table_destory(t);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    for (int k = 0; k < 50; ++k) EXPECT_EQ(texts[static_cast<size_t>(i * 50 + k)], texts[static_cast<size_t>(k % 5)]);
  }
}

TEST(SchemaPool, CleanStartsAfresh) {
  {
    Table t = Make("clean:i", 1);
  }
  table_clean_schema_pool();
  Table again = Make("clean:i", 1);
  EXPECT_STREQ(table_schema(again.get()), "clean:i");
}

}  // namespace
