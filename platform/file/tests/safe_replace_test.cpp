// A file replaced by its finished new copy: the steps in their order, a step
// that fails, a process killed before each step, and a folder in the way.
#include "platform/file/safe_replace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/file/file_error.h"
#include "platform/testing/scratch_test.h"

namespace {

using qor_platform::ReplaceStep;

// Steps in the order Record saw them. It only grows, so a test clears it before each call it
// checks.
std::vector<ReplaceStep> g_seen;
// The step at which FailAt refuses or KillAt kills; set before the replacement starts, and
// inherited by a forked child.
ReplaceStep g_stop_at = ReplaceStep::kFlush;

bool Record(ReplaceStep step) {
  g_seen.push_back(step);
  return true;
}
// Returning false makes the replacement treat that step as failed; true lets it go on.
bool FailAt(ReplaceStep step) { return step != g_stop_at; }
// SIGKILL cannot be caught, so no destructor or clean-up runs and the folder stays as the finished
// steps left it.
bool KillAt(ReplaceStep step) {
  if (step == g_stop_at) raise(SIGKILL);
  return true;
}

// 0 stands for a path that stat cannot reach.
ino_t InodeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class SafeReplaceTest : public qor_test::ScratchTest {
 protected:
  // The hook outlives the test object, so it is taken off here or the next test would run with it.
  ~SafeReplaceTest() override { qor_platform::SetReplaceStepHook(nullptr); }

  // An empty backup name asks for no backup.
  bool Replace(bool with_backup = true) {
    return qor_platform::ReplaceFileSafely(Path("f.xml"), Path("f.xml.tmp"),
                                           with_backup ? Path("f.xml.bak") : "");
  }
};

// The order matters: the first test compares the recorded steps with this list, and only the last
// entry comes after the rename.
const ReplaceStep kSteps[] = {ReplaceStep::kFlush, ReplaceStep::kBackup, ReplaceStep::kRename,
                              ReplaceStep::kFlushFolder};

TEST_F(SafeReplaceTest, TheFlushedCopyIsRenamedOverTheFileWhoseBackupStaysALink) {
  Write("f.xml", "old");
  Write("f.xml.tmp", "new");
  Write("f.xml.bak", "stale");
  // Taken before the call, because afterwards the name f.xml leads to the new copy's inode.
  const ino_t old = InodeOf(Path("f.xml"));
  qor_platform::SetReplaceStepHook(Record);
  g_seen.clear();
  ASSERT_TRUE(Replace());
  EXPECT_EQ(g_seen, std::vector<ReplaceStep>(std::begin(kSteps), std::end(kSteps)))
      << "the copy reaches the disk before it is renamed";
  EXPECT_EQ(Read("f.xml"), "new");
  EXPECT_FALSE(Exists("f.xml.tmp"));
  EXPECT_EQ(Read("f.xml.bak"), "old");
  EXPECT_EQ(InodeOf(Path("f.xml.bak")), old) << "the backup is the previous file itself";

  // No file yet, or no backup asked for: no backup is made.
  Write("g.xml.tmp", "first");
  // Record is still installed, so the earlier steps are dropped; with no g.xml to keep, kBackup is
  // not among the new ones.
  g_seen.clear();
  ASSERT_TRUE(qor_platform::ReplaceFileSafely(Path("g.xml"), Path("g.xml.tmp"), Path("g.xml.bak")));
  EXPECT_EQ(Read("g.xml"), "first");
  EXPECT_FALSE(Exists("g.xml.bak"));
  EXPECT_EQ(g_seen, (std::vector<ReplaceStep>{ReplaceStep::kFlush, ReplaceStep::kRename,
                                              ReplaceStep::kFlushFolder}));
  Write("f.xml.tmp", "newer");
  // The file replaced here holds "new", so a backup still reading "old" shows that this call left
  // it alone.
  ASSERT_TRUE(Replace(false));
  EXPECT_EQ(Read("f.xml"), "newer");
  EXPECT_EQ(Read("f.xml.bak"), "old");
}

TEST_F(SafeReplaceTest, AFailedStepFailsItAndBeforeTheRenameLeavesTheFileAsItWas) {
  for (ReplaceStep step : kSteps) {
    SCOPED_TRACE(static_cast<int>(step));
    Write("f.xml", "old");
    Write("f.xml.tmp", "new");
    ::unlink(Path("f.xml.bak").c_str());
    g_stop_at = step;
    qor_platform::SetReplaceStepHook(FailAt);
    EXPECT_FALSE(Replace());
    EXPECT_EQ(win::GetLastError(), win::ERROR_WRITE_FAULT);
    if (step == ReplaceStep::kFlushFolder) {
      // Renamed, but perhaps not yet on the disk: reported, the backup kept.
      EXPECT_EQ(Read("f.xml"), "new");
      EXPECT_EQ(Read("f.xml.bak"), "old");
      continue;
    }
    EXPECT_EQ(Read("f.xml"), "old");
    EXPECT_EQ(Read("f.xml.tmp"), "new") << "the copy is the caller's";
    // When kRename is refused, kBackup has already gone through, so the link it made has to be
    // taken away again.
    EXPECT_FALSE(Exists("f.xml.bak")) << "no backup of this call is left";
  }
}

TEST_F(SafeReplaceTest, AProcessKilledBeforeAnyStepLeavesTheOldFileOrTheNew) {
  for (ReplaceStep step : kSteps) {
    SCOPED_TRACE(static_cast<int>(step));
    Write("f.xml", "old");
    Write("f.xml.tmp", "new");
    g_stop_at = step;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Installed in the child only, so the parent's own Replace below runs through without a
      // hook.
      qor_platform::SetReplaceStepHook(KillAt);
      Replace();
      // Reached only if no step killed the child; the normal exit then fails the WIFSIGNALED
      // check. _exit also skips the exit handlers and stream buffers copied from the parent.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped at its step";
    // The hook runs before its step, so a child killed at kFlushFolder has already renamed the
    // copy.
    EXPECT_EQ(Read("f.xml"), step == ReplaceStep::kFlushFolder ? "new" : "old");
    // The next replacement goes through over whatever was left.
    Write("f.xml.tmp", "again");
    ASSERT_TRUE(Replace());
    EXPECT_EQ(Read("f.xml"), "again");
  }
}

TEST_F(SafeReplaceTest, AFolderInThePlaceOfTheFileIsNotTouched) {
  // Writing a file below f.xml makes f.xml a folder.
  Write("f.xml/inside", "kept");
  Write("f.xml.tmp", "new");
  Write("f.xml.bak", "stale");
  EXPECT_FALSE(Replace());
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  EXPECT_EQ(Read("f.xml/inside"), "kept");
  // A backup still reading "stale" shows that the refusal came before the old backup was replaced.
  EXPECT_EQ(Read("f.xml.bak"), "stale");
  EXPECT_EQ(Read("f.xml.tmp"), "new");
}

}  // namespace
