// Translations on eight threads at once give the texts and reports of one
// thread alone.
#include <gtest/gtest.h>

#include <thread>

#include "translate_support.h"

namespace exprfront_test {
namespace {

// A formula need not translate to be useful here: for a rejected one, the reports are compared.
const char* const kFormulas[] = {
    "DIF: EMA(CLOSE, 12) - EMA(CLOSE, 26); DEA: EMA(DIF, 9); MACD: (DIF - DEA) * 2, COLORSTICK;",
    "VARIABLE: I=0; S := 0; FOR I = 5 DOWNTO 1 DO S := S + REF(C, I); X: S, COLORRED;",
    "IF C > O AND H > L THEN X := 1; ELSE X := 0; Y: X; Z: DRAWTEXT(X, L, 'T');",
    "A := 1 B := 2;",
    "X: Y;",
    "PLOT X;",
    "#DEFINE M(A) MA(A, 5)\nX: M(C);",
};

struct Result {
  bool ok;
  std::string body;
  std::string reports;
};

Result TranslateOne(const char* formula) {
  Translation t = Translate(formula);
  return {t.ok, t.Body(), t.Reports()};
}

TEST(ConcurrentTranslation, EightThreadsAgreeWithOne) {
  ASSERT_NE(Catalogue(), nullptr);
  // Filled before the first thread starts, so the threads only read it and need no lock.
  std::vector<Result> expected;
  for (const char* formula : kFormulas) expected.push_back(TranslateOne(formula));
  // Sized up front, with one counter per thread: no two threads write the same element.
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k) {
    // `k` is copied because the loop goes on changing it; the rest is borrowed until the join.
    threads.emplace_back([&, k] {
      for (int round = 0; round < 40; ++round) {
        for (size_t i = 0; i < std::size(kFormulas); ++i) {
          // Shifting by `k` mixes different formulas at one time: thread 3 starts at formula 3 and
          // wraps to 0 at i = 4, (4 + 3) % 7.
          Result got = TranslateOne(kFormulas[(i + k) % std::size(kFormulas)]);
          const Result& want = expected[(i + k) % std::size(kFormulas)];
          if (got.ok != want.ok || got.body != want.body || got.reports != want.reports) ++mismatches[k];
        }
      }
    });
  }
  // The counters may be read only after every join.
  for (std::thread& thread : threads) thread.join();
  for (int k = 0; k < 8; ++k) EXPECT_EQ(mismatches[k], 0) << "thread " << k;
}

}  // namespace
}  // namespace exprfront_test
