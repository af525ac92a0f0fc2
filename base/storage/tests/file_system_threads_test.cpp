// Several threads on one store at once: writers on files of their own,
// readers sharing one file, and a thread renaming files back and forth.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/storage/qor_file.h"
#include "base/storage/tests/store_fixture.h"

namespace {

using qor_base::CQorFile;

using FileSystemThreadsTest = StoreTest;

// Each length is over 65536, so every file spans two blocks. The letter tells threads apart and
// the length tells rounds apart: thread 2, round 5 writes 72005 times "c".
std::string Pattern(int thread, int round) {
  return std::string(70000 + thread * 1000 + round, static_cast<char>('a' + thread));
}

TEST_F(FileSystemThreadsTest, ThreadsShareTheStore) {
  {
    // The scope closes the writer before the threads start; while it was open, the readers would
    // be refused.
    CQorFile shared;
    ASSERT_TRUE(shared.Open("shared.txt", CQorFile::modeCreate | CQorFile::modeWrite));
    shared.Write("shared by every reader", 22);
  }
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  // `t` is copied because the loop changes it; `failures` is shared and outlives the threads,
  // which are joined below.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &failures] {
      const std::string name = "w\\" + std::to_string(t) + ".bin";
      for (int round = 0; round < 20; ++round) {
        // Closed at the end of each round, as the next round's create is refused while the file is
        // open.
        CQorFile f;
        if (!f.Open(name.c_str(), CQorFile::modeCreate | CQorFile::modeReadWrite)) ++failures;
        const std::string bytes = Pattern(t, round);
        f.Write(bytes.data(), bytes.size());
        f.SeekToBegin();
        std::string back(bytes.size(), '\0');
        if (f.Read(&back[0], back.size()) != back.size() || back != bytes) ++failures;
      }
    });
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&failures] {
      for (int round = 0; round < 50; ++round) {
        CQorFile f;
        // Longer than the file, so a read that stops at the end returns 22; the text is compared
        // only after that count matched.
        char text[32];
        if (!f.Open("shared.txt", CQorFile::modeRead) || f.Read(text, sizeof text) != 22 ||
            std::string(text, 22) != "shared by every reader")
          ++failures;
      }
    });
  threads.emplace_back([&failures] {
    {
      // Closed before the loop, since an open file cannot be renamed.
      CQorFile f;
      if (!f.Open("r\\a.txt", CQorFile::modeCreate | CQorFile::modeWrite)) ++failures;
      f.Write("moving", 6);
    }
    for (int round = 0; round < 30; ++round)
      if (!CQorFile::Rename(round % 2 ? "r\\b.txt" : "r\\a.txt", round % 2 ? "r\\a.txt" : "r\\b.txt"))
        ++failures;
  });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  std::vector<std::string> listed;
  CQorFile::GetDirFiles(listed, "w", "*.bin", false);
  EXPECT_EQ(listed.size(), 4u);
  CQorFile moved;
  ASSERT_TRUE(moved.Open("r\\a.txt", CQorFile::modeRead)) << "30 renames end where they began";
  EXPECT_EQ(moved.GetLength(), 6u);
}

}  // namespace
