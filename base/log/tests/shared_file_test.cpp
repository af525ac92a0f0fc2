// Loggers on several threads that share one file write whole lines.
#include <thread>

#include "base/log/tests/log_fixture.h"

using qor_base::FileAppender;
using qor_base::LogFormat;
using qor_base::QorLog;

namespace {

using SharedFileTest = LogTest;

TEST_F(SharedFileTest, EightThreadsWriteEightyThousandWholeLines) {
  constexpr int kThreads = 8, kLines = 10000;
  std::vector<std::unique_ptr<QorLog>> logs;
  for (int t = 0; t < kThreads; ++t) {
    logs.push_back(std::make_unique<QorLog>());
    // Every logger gets the one appender of the file, from the registry.
    logs.back()->GetCategoryIns("c")->AttachAppender(
        FileAppender::CreateAppender("f", 0, true, Path("shared.log").c_str(), 1ull << 32));
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) logs[t]->OutputA(LogFormat(i % 4), "thread %d line %05d", t, i);
    });
  for (auto& th : threads) th.join();
  logs.clear();

  std::string text = Read("shared.log");
  std::vector<int> next(kThreads, 0);
  size_t lines = 0, start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "a line without its end";
    std::string line = text.substr(start, end - start);
    ASSERT_TRUE(HasTimePrefix(line)) << line;
    int t = -1, i = -1;
    // Prefix (20 bytes) and marker (8 bytes), then the text.
    ASSERT_EQ(sscanf(line.c_str() + 28, "thread %d line %d", &t, &i), 2) << line;
    ASSERT_TRUE(t >= 0 && t < kThreads);
    EXPECT_EQ(i, next[t]++) << "each thread's lines stay in order";
    ++lines;
    start = end + 2;
  }
  EXPECT_EQ(lines, 80000u);
}

TEST_F(SharedFileTest, LoggersOnSeveralThreadsAttachAndReleaseOneAppender) {
  // The holder keeps the appender of the file alive while loggers on other
  // threads take it from the registry, write and let it go again.
  auto holder = std::make_unique<QorLog>();
  holder->GetCategoryIns("h")->AttachAppender(
      FileAppender::CreateAppender("f", 0, true, Path("counted.log").c_str(), 1ull << 32));
  constexpr int kThreads = 4, kRounds = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        QorLog log;
        log.GetCategoryIns("c")->AttachAppender(
            FileAppender::CreateAppender("f", 0, true, Path("counted.log").c_str(), 1ull << 32));
        log.OutputA(LogFormat(1), "round");
      }
    });
  for (auto& th : threads) th.join();
  holder->OutputA(LogFormat(1), "last");
  holder.reset();

  std::string text = Read("counted.log");
  size_t lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, static_cast<size_t>(kThreads * kRounds + 1));
  EXPECT_EQ(text.substr(text.size() - 6), "last\r\n");
}

TEST_F(SharedFileTest, LoggersOnSeveralThreadsShareAFileThatNoOneElseHolds) {
  // No holder: each round's logger may be the last one of the appender while
  // another thread is being handed it by the registry.
  constexpr int kThreads = 4, kRounds = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        QorLog log;
        log.GetCategoryIns("c")->AttachAppender(
            FileAppender::CreateAppender("f", 0, true, Path("unheld.log").c_str(), 1ull << 32));
        log.OutputA(LogFormat(1), "round");
      }
    });
  for (auto& th : threads) th.join();

  std::string text = Read("unheld.log");
  size_t lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, static_cast<size_t>(kThreads * kRounds)) << "every line in the one file";
  EXPECT_FALSE(Exists("unheld_001.log"));
}

}  // namespace
