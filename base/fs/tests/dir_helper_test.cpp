/*
 * Runs the folder helpers on real folders, files and symbolic links inside a scratch folder, and
 * checks both the returned value and what is left on disk. The fixture supplies dir_ and the Path,
 * Write, Read and Exists shorthands. Within a test the steps build on each other: the tree that is
 * copied is later moved, then deleted. The dialog test needs no scratch folder; it puts a hook in
 * place of the dialog and must take it out again.
 */
#include "base/fs/dir_helper.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "base/fs/file_helper.h"
#include "platform/file/file_error.h"
#include "platform/testing/scratch_test.h"
#include "platform/win/folder_dialog.h"
#include "platform/win/last_error.h"

using qor_base::DirHelper;
using qor_base::FileHelper;

namespace {

using DirHelperTest = qor_test::ScratchTest;

TEST_F(DirHelperTest, CreatesFoldersOnlyForAbsolutePaths) {
  std::string deep = dir_ + "\\a\\b\\c\\";
  EXPECT_TRUE(DirHelper::CreateDir(deep.c_str()));
  EXPECT_TRUE(DirHelper::IsDirValid(Path("a/b/c").c_str()));
  EXPECT_TRUE(DirHelper::CreateDir(deep.c_str())) << "an existing folder is fine";
  // A relative path is refused rather than created under the current folder; a network path is
  // refused as well.
  EXPECT_FALSE(DirHelper::CreateDir("relative\\dir"));
  EXPECT_FALSE(DirHelper::CreateDir("\\\\server\\share\\dir"));
  EXPECT_TRUE(DirHelper::CreateDir("Q:")) << "a bare drive needs nothing";
  EXPECT_TRUE(DirHelper::CreateDir(""));

  Write("file", "x");
  // Cleared first, so that the code read below must come from this call.
  win::SetLastError(0);
  // A file already standing at the folder's name is a failure, unlike an existing folder.
  EXPECT_FALSE(DirHelper::CreateDir(Path("file").c_str()));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_EXISTS);
}

TEST_F(DirHelperTest, TestsFoldersRootsAndParents) {
  Write("f.txt", "x");
  mkdir(Path("d").c_str(), 0700);
  EXPECT_TRUE(DirHelper::IsDirValid((dir_ + "\\d\\").c_str()));
  EXPECT_FALSE(DirHelper::IsDirValid(Path("f.txt").c_str()));
  EXPECT_FALSE(DirHelper::IsDirValid(Path("none").c_str()));
  EXPECT_TRUE(DirHelper::IsRootDir("/"));
  EXPECT_FALSE(DirHelper::IsRootDir(dir_.c_str()));

  std::string parent;
  // f.txt lies directly in dir_, not in d, so this path does not exist, and GetParent fails for
  // what does not exist.
  EXPECT_TRUE(DirHelper::GetParent((dir_ + "\\d\\f.txt").c_str(), parent) == false);
  EXPECT_TRUE(DirHelper::GetParent(Path("f.txt").c_str(), parent));
  EXPECT_EQ(parent, dir_);
  // The trailing separator does not count as a level: the parent is dir_, not d.
  EXPECT_TRUE(DirHelper::GetParent((dir_ + "\\d\\").c_str(), parent));
  EXPECT_EQ(parent, dir_);
  // The root is its own parent.
  EXPECT_TRUE(DirHelper::GetParent("/", parent));
  EXPECT_EQ(parent, "/");
  EXPECT_FALSE(DirHelper::GetParent(Path("missing").c_str(), parent));
}

TEST_F(DirHelperTest, CopiesMovesAndDeletesTrees) {
  DirHelper::CreateDir(Path("src/sub/deeper").c_str());
  Write("src/a.txt", "aaa");
  Write("src/empty.txt", "");
  Write("src/sub/b.txt", "bb");
  // Extra mode bits do not stop a subfolder from being one.
  chmod(Path("src/sub").c_str(), 0555);

  DirHelper::CreateDir(Path("dst").c_str());
  // A target that already holds one of the names, so the copy has to merge into it.
  Write("dst/empty.txt", "old");
  EXPECT_TRUE(DirHelper::CopyDir(Path("src").c_str(), Path("dst").c_str(), false, true));
  EXPECT_EQ(Read("dst/a.txt"), "aaa");
  EXPECT_EQ(Read("dst/sub/b.txt"), "bb");
  EXPECT_TRUE(DirHelper::IsDirValid(Path("dst/sub/deeper").c_str()));
  EXPECT_FALSE(FileHelper::IsFileExist(Path("dst/empty.txt").c_str()))
      << "skip-empty removes the target's copy of an empty file";
  // a.txt is in the target since the first copy, so this one cannot finish.
  EXPECT_FALSE(DirHelper::CopyDir(Path("src").c_str(), Path("dst").c_str(), true, false))
      << "fail-if-exists stops at the first existing file";
  // Source and target are the same folder: it succeeds at once, even though the files exist and
  // fail-if-exists is set.
  EXPECT_TRUE(DirHelper::CopyDir(Path("src").c_str(), Path("src").c_str(), true, false));
  EXPECT_FALSE(DirHelper::CopyDir(Path("none").c_str(), Path("x").c_str(), false, false));

  // Taking entries out of a folder needs write permission on it, which the deletion below depends
  // on.
  chmod(Path("src/sub").c_str(), 0755);
  EXPECT_TRUE(DirHelper::MoveDir(Path("src").c_str(), Path("moved").c_str(), true));
  EXPECT_FALSE(DirHelper::IsDirValid(Path("src").c_str()));
  EXPECT_EQ(Read("moved/sub/b.txt"), "bb");
  EXPECT_EQ(Read("moved/empty.txt"), "");

  EXPECT_TRUE(DirHelper::DeleteDir((Path("moved") + "\\").c_str()));
  EXPECT_FALSE(DirHelper::IsDirValid(Path("moved").c_str()));
  // The folder is already gone, and deleting a missing one is a failure.
  EXPECT_FALSE(DirHelper::DeleteDir(Path("moved").c_str()));
}

TEST_F(DirHelperTest, MovingOrDeletingAFolderTakesLinksButNotWhatTheyName) {
  // Stands beside the tree, so only the links lead to it; a walk that followed them would touch
  // keep.txt.
  mkdir(Path("outside").c_str(), 0700);
  Write("outside/keep.txt", "kept");
  mkdir(Path("tree").c_str(), 0700);
  mkdir(Path("tree/sub").c_str(), 0700);
  Write("tree/sub/a.txt", "a");
  ASSERT_EQ(symlink(Path("outside").c_str(), Path("tree/sub/folder_link").c_str()), 0);
  ASSERT_EQ(symlink(Path("outside/keep.txt").c_str(), Path("tree/file_link").c_str()), 0);
  // Names nothing, so a test that follows links would take it for missing and leave it behind, and
  // its folder could not be removed.
  ASSERT_EQ(symlink(Path("nowhere").c_str(), Path("tree/dangling").c_str()), 0);
  // Moved, a link stays a link.
  ASSERT_TRUE(DirHelper::MoveDir(Path("tree").c_str(), Path("moved").c_str(), true));
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report a folder.
  ASSERT_EQ(lstat(Path("moved/sub/folder_link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Read("outside/keep.txt"), "kept");
  EXPECT_TRUE(DirHelper::DeleteDir(Path("moved").c_str()));
  EXPECT_NE(lstat(Path("moved").c_str(), &st), 0);
  // Had the deletion gone through folder_link or file_link, this file would be lost.
  EXPECT_EQ(Read("outside/keep.txt"), "kept");
}

TEST_F(DirHelperTest, ACopyLeavesOutLinksToFoldersSoALoopEnds) {
  mkdir(Path("outside").c_str(), 0700);
  Write("outside/far.txt", "far");
  mkdir(Path("tree").c_str(), 0700);
  mkdir(Path("tree/sub").c_str(), 0700);
  Write("tree/sub/a.txt", "a");
  // ".." is resolved from tree/sub, so the link leads to tree, and following it would never reach
  // an end.
  ASSERT_EQ(symlink("..", Path("tree/sub/up").c_str()), 0);  // back up the tree: a loop
  ASSERT_EQ(symlink(Path("outside").c_str(), Path("tree/away").c_str()), 0);
  ASSERT_TRUE(DirHelper::CopyDir(Path("tree").c_str(), Path("copy").c_str(), false, false));
  EXPECT_EQ(Read("copy/sub/a.txt"), "a");
  EXPECT_FALSE(Exists("copy/sub/up"));
  EXPECT_FALSE(Exists("copy/away"));
  EXPECT_FALSE(Exists("copy/away/far.txt"));
}

TEST_F(DirHelperTest, FindsProgramFolders) {
  std::string exe;
  EXPECT_TRUE(DirHelper::GetExeDir(exe));
  EXPECT_EQ(exe.back(), '/');
  std::string libc;
  EXPECT_TRUE(DirHelper::GetDLLDir("libc.so.6", libc));
  EXPECT_EQ(libc.back(), '/');
  EXPECT_FALSE(DirHelper::GetDLLDir("libqor_no_such_library.so", libc));
  // The entry already there makes the count 2: the drives are appended, and the result is the
  // length of the whole list.
  std::vector<std::string> drives{"earlier"};
  EXPECT_EQ(DirHelper::GetLogicalDrives(drives), 2u);
  EXPECT_EQ(drives.back(), "/");
}


TEST(DirHelperChooseDir, AsksTheDialogAndTakesItsAnswer) {
  struct Case {
    const char* title;
    std::optional<qor_platform::BrowseFolderAnswer> answer;
    bool chosen;
    const char* out;
  };
  const Case cases[] = {
      {nullptr, qor_platform::BrowseFolderAnswer{"/data/quotes", "quotes"}, true, "/data/quotes"},
      {"选择", qor_platform::BrowseFolderAnswer{"", "网络"}, true, "网络"},  // no file-system path
      {"x", std::nullopt, false, "unchanged"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so a call recorded for an earlier one cannot satisfy the checks.
    qor_platform::BrowseFolderCall seen{};
    qor_platform::SetBrowseFolderHook([&](const qor_platform::BrowseFolderCall& call) {
      seen = call;
      return c.answer;
    });
    // A preset value shows that a cancelled dialog leaves the output alone.
    std::string out = "unchanged";
    EXPECT_EQ(qor_base::DirHelper::ChooseDir(c.title, out), c.chosen);
    EXPECT_EQ(out, c.out);
    // A null title is replaced by the default one before the dialog is asked.
    EXPECT_EQ(seen.title, c.title ? c.title : "请选择路径");
    EXPECT_EQ(seen.flags, 9u);
  }
  // The hook captured loop variables by reference, so it must not stay in place after the loop.
  qor_platform::SetBrowseFolderHook(nullptr);
  std::string out;
  EXPECT_FALSE(qor_base::DirHelper::ChooseDir(nullptr, out));  // no desktop: cancelled
}

}  // namespace
