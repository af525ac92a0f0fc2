// Sixteen formula runs on the pool at once, their bars growing from one
// thread while another cancels them: every run ends once, with one Release,
// and the chart hears nothing of a run after its cancel; the ones left are
// ended by UnInit. Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine_support.h"

namespace qor_engine_test {
namespace {

using qor_script_test::RecordingClient;

class FormulaStressTest : public EngineTest {};

TEST_F(FormulaStressTest, RunsEndOnceWhileDataChangesAndCancelsComeFromOtherThreads) {
  constexpr int kRuns = 16, kObjects = 4, kBars = 60, kNewBars = 40;
  const char* const objects[kObjects] = {"600000", "600001", "600002", "600003"};
  const char* const indicators[4] = {"MA", "MACD", "KDJ", "BOLL"};
  for (const char* object : objects) HandBars(object, 0, kBars);

  std::vector<RecordingClient> clients(kRuns);
  std::vector<unsigned> ids(kRuns);
  for (int i = 0; i < kRuns; ++i) {
    qor_formula::Environment* env = Center()->GetIndiEnvironment(Info(indicators[i % 4], objects[i / 4]));
    ASSERT_NE(env, nullptr);
    ids[i] = Center()->RunFormulaAsync_v2(env, &clients[i], &chart_);
    ASSERT_NE(ids[i], 0u);
  }

  std::atomic<bool> done{false};
  std::thread data([&] {
    for (int b = kBars; b < kBars + kNewBars; ++b) {
      for (const char* object : objects) HandBars(object, b, b + 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    done = true;
  });
  // The even runs are cancelled while the bars grow; the odd ones stay.
  std::thread cancels([&] {
    for (int i = 0; i < kRuns; i += 2) {
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
      EXPECT_TRUE(Center()->Cancel(ids[i]));
    }
  });
  cancels.join();
  data.join();
  for (int i = 0; i < kRuns; i += 2) ASSERT_TRUE(clients[i].WaitReleased()) << i;
  Drain();
  std::vector<Delivery> before = chart_.Deliveries();
  for (const char* object : objects) HandBars(object, kBars + kNewBars, kBars + kNewBars + 1);
  // The odd runs answer the last bar; the cancelled ones are silent.
  const size_t all_bars = kBars + kNewBars + 1;
  auto over_all_bars = [&](const Delivery& d) {
    const std::vector<Line> lines = Lines(d.table.get());
    return !lines.empty() && lines.front().offset + lines.front().values.size() == all_bars;
  };
  ASSERT_TRUE(qor_script_test::Eventually([&] {
    const std::vector<Delivery> now = chart_.Deliveries();
    int last = 0;
    for (size_t k = before.size(); k < now.size(); ++k) last += over_all_bars(now[k]);
    return last >= kRuns / 2;
  }));
  Drain();
  for (size_t k = before.size(); k < chart_.Deliveries().size(); ++k) {
    const unsigned task = static_cast<unsigned>(chart_.Deliveries()[k].task);
    for (int i = 0; i < kRuns; i += 2) EXPECT_NE(task, ids[i]) << "a cancelled run posted";
  }

  Center()->UnInit();
  for (int i = 0; i < kRuns; ++i) {
    EXPECT_EQ(clients[i].Releases(), 1) << i;
    const std::vector<std::string> n = clients[i].Notices();
    ASSERT_GE(n.size(), 2u);
    EXPECT_EQ(n[n.size() - 2], "RunEnd:0") << i;
    EXPECT_EQ(n.back(), "Release") << i;
  }
  ASSERT_TRUE(Center()->Init(nullptr));
}

}  // namespace
}  // namespace qor_engine_test
