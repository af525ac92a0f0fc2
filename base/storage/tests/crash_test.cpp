// A writer process is killed in the middle of a long run of writes, length
// changes, replacements, renames and removals. The store opens again and
// holds exactly the files of one point between two operations: the last one
// the writer reported done, or the one after it.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/storage/qor_file.h"
#include "base/storage/qor_file_system_internal.h"
#include "base/storage/tests/store_fixture.h"
#include "platform/win/clock.h"

namespace {

using qor_base::CQorFile;
using qor_base::CQorFileSystem;
using Files = std::map<std::string, std::string>;

constexpr int kFiles = 4;
const char kAside[] = "crash\\aside.bin";

std::string NameOf(int file) { return "crash\\f" + std::to_string(file) + ".bin"; }

struct Action {
  enum Kind { kCreate, kWrite, kSetLength, kReplace, kRenameAway, kRenameBack, kRemove } kind;
  int file = 0;
  uint64_t position = 0, size = 0;
  uint32_t seed = 0;
};

std::string Fill(uint64_t size, uint32_t seed) {
  std::string s(size, '\0');
  for (uint64_t i = 0; i < size; ++i) s[i] = static_cast<char>((seed >> (i % 4 * 8)) + i / 3);
  return s;
}

// The same deterministic run for the writer and for the check: each action
// is drawn from the files as the actions before it left them.
class Script {
 public:
  const Files& files() const { return files_; }

  Action Next() {
    if (!queued_.empty()) {
      Action a = queued_.front();
      queued_.pop_front();
      return a;
    }
    Action a;
    if (created_ < kFiles) {
      a.kind = Action::kCreate;
      a.file = created_++;
      return a;
    }
    a.file = static_cast<int>(rng_() % kFiles);
    const uint64_t length = files_[NameOf(a.file)].size();
    switch (rng_() % 10) {
      case 6:
      case 7:
        a.kind = Action::kSetLength;
        a.size = rng_() % 300000;
        return a;
      case 8: a.kind = Action::kReplace; return a;
      case 9:
        a.kind = rng_() % 2 ? Action::kRenameAway : Action::kRemove;
        queued_.push_back(a);
        queued_.back().kind = a.kind == Action::kRenameAway ? Action::kRenameBack : Action::kCreate;
        return a;
      default:
        a.kind = Action::kWrite;
        a.position = rng_() % (length + 1);
        a.size = 1 + rng_() % 200000;
        a.seed = static_cast<uint32_t>(rng_());
        return a;
    }
  }

  void Apply(const Action& a) {
    const std::string name = NameOf(a.file);
    switch (a.kind) {
      case Action::kCreate:
      case Action::kReplace: files_[name].clear(); break;
      case Action::kWrite: {
        std::string& f = files_[name];
        if (f.size() < a.position + a.size) f.resize(a.position + a.size, '\0');
        f.replace(a.position, a.size, Fill(a.size, a.seed));
        break;
      }
      case Action::kSetLength: files_[name].resize(a.size, '\0'); break;
      case Action::kRenameAway:
        files_[kAside] = files_[name];
        files_.erase(name);
        break;
      case Action::kRenameBack:
        files_[name] = files_[kAside];
        files_.erase(kAside);
        break;
      case Action::kRemove: files_.erase(name); break;
    }
  }

 private:
  std::mt19937 rng_{20240611};
  std::deque<Action> queued_;
  int created_ = 0;
  Files files_;
};

constexpr unsigned kCreateRW = CQorFile::modeCreate | CQorFile::modeReadWrite;

// Runs one action on the store through the file objects; false when it fails.
bool Perform(const Action& a, CQorFile* open) {
  const std::string name = NameOf(a.file);
  CQorFile& f = open[a.file];
  switch (a.kind) {
    case Action::kCreate: return f.Open(name.c_str(), kCreateRW);
    case Action::kWrite: {
      const std::string bytes = Fill(a.size, a.seed);
      if (f.Seek(static_cast<int64_t>(a.position), CQorFile::begin) != a.position) return false;
      f.Write(bytes.data(), bytes.size());
      return f.GetPosition() == a.position + a.size;
    }
    case Action::kSetLength: f.SetLength(a.size); return f.GetLength() == a.size;
    case Action::kReplace: f.Close(); return f.Open(name.c_str(), kCreateRW);
    case Action::kRenameAway: f.Close(); return CQorFile::Rename(name.c_str(), kAside);
    case Action::kRenameBack:
      return CQorFile::Rename(kAside, name.c_str()) && f.Open(name.c_str(), CQorFile::modeReadWrite);
    case Action::kRemove: f.Close(); return CQorFile::Remove(name.c_str());
  }
  return false;
}

// The writer: started by the test below in a process of its own, it runs the
// script and appends one line to the progress file after each action.
TEST(CrashWriter, DISABLED_RunsUntilKilled) {
  const char* progress = getenv("QOR_CRASH_PROGRESS");
  if (!progress) GTEST_SKIP() << "run by CrashSafetyTest";
  int out = open(progress, O_WRONLY | O_APPEND | O_CREAT, 0600);
  ASSERT_GE(out, 0);
  Script script;
  CQorFile open_files[kFiles];
  for (int i = 0; i < 100000; ++i) {
    Action a = script.Next();
    ASSERT_TRUE(Perform(a, open_files)) << "action " << i << " kind " << a.kind;
    script.Apply(a);
    ASSERT_EQ(write(out, "+\n", 2), 2);
  }
  close(out);
}

// The files as the store holds them below "crash\".
Files Stored() {
  Files out;
  CQorFileSystem store;
  std::vector<std::string> names;
  store.ListFolder("crash\\", names);
  for (const std::string& name : names) {
    int32_t h = store.Open(name.c_str(), CQorFileSystem::kRead, CQorFileSystem::kOpenExisting);
    EXPECT_NE(h, -1) << name;
    uint64_t length = 0, done = 0;
    store.GetLength(h, length);
    std::string bytes(length, '\0');
    EXPECT_TRUE(store.Read(h, &bytes[0], length, done)) << name;
    EXPECT_EQ(done, length) << name;
    out[name] = bytes;
    store.Close(h);
  }
  return out;
}

std::string Describe(const Files& files) {
  std::string s;
  for (const auto& f : files) s += f.first + ":" + std::to_string(f.second.size()) + " ";
  return s;
}

using CrashSafetyTest = StoreTest;

TEST_F(CrashSafetyTest, EveryFileReadsAsBeforeOrAfterOneWholeOperation) {
  for (int target : {40, 120, 260}) {
    const std::string round = exe_ + "round" + std::to_string(target) + "/";
    ASSERT_EQ(mkdir(round.c_str(), 0700), 0);
    const std::string progress = round + "progress";
    const std::string exe_env = "QOR_EXE_DIR=" + round, progress_env = "QOR_CRASH_PROGRESS=" + progress;
    std::vector<std::string> env_text{exe_env, progress_env, "TZ=CST-8"};
    std::vector<char*> env;
    for (std::string& e : env_text) env.push_back(&e[0]);
    env.push_back(nullptr);
    std::string filter = "--gtest_filter=CrashWriter.DISABLED_RunsUntilKilled";
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::string self = "/proc/self/exe";
    char* argv[] = {&self[0], &filter[0], &disabled[0], nullptr};

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execve("/proc/self/exe", argv, env.data());
      _exit(127);
    }
    // Wait for the writer to get well into its run; it never gets that far
    // only when it fails, which ends it.
    size_t reported = 0;
    int status = 0;
    bool ended = false;
    for (;;) {
      reported = Read("round" + std::to_string(target) + "/progress").size() / 2;
      if (reported >= static_cast<size_t>(target)) break;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      usleep(2000);
    }
    ASSERT_FALSE(ended) << "the writer ended on its own, status " << status;
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    reported = Read("round" + std::to_string(target) + "/progress").size() / 2;

    Script script;
    for (size_t i = 0; i < reported; ++i) script.Apply(script.Next());
    const Files done = script.files();
    script.Apply(script.Next());
    const Files next = script.files();

    setenv("QOR_EXE_DIR", round.c_str(), 1);
    const Files stored = Stored();
    EXPECT_TRUE(stored == done || stored == next)
        << "killed after " << reported << " actions; stored " << Describe(stored) << "; after them "
        << Describe(done) << "; after one more " << Describe(next);
  }
}

}  // namespace
