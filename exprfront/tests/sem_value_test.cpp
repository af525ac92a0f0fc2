// The value pool: indices, reuse after a pop, records beyond the used count.
#include <gtest/gtest.h>

#include "exprfront/sem_value_internal.h"

namespace {

TEST(SemValuePoolTest, PopThenPushReusesTheRecord) {
  exprfront::SemValuePool pool;
  EXPECT_EQ(pool.Push("a", 0x10), 0);
  EXPECT_EQ(pool.Push("b", 0x20), 1);
  exprfront::SemValue* second = pool.At(1);
  pool.Pop();
  EXPECT_EQ(pool.At(1), nullptr);  // still allocated, no longer in use
  EXPECT_EQ(pool.Push("c", 0x4002), 1);
  EXPECT_EQ(pool.At(1), second);
  EXPECT_EQ(second->text, "c");
  EXPECT_EQ(second->flags, 0x4002);
  EXPECT_EQ(pool.Used(), 2u);
}

TEST(SemValuePoolTest, PushOfACopy) {
  exprfront::SemValuePool pool;
  exprfront::SemValue value{"x", 0x8002};
  int index = pool.Push(value);
  value.text = "changed";
  EXPECT_EQ(pool.At(index)->text, "x");
  EXPECT_EQ(pool.At(index)->flags, 0x8002);
  EXPECT_EQ(pool.At(5), nullptr);
}

}  // namespace
