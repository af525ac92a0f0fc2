/*
 * Runs the built catalogc program on scratch trees and checks what it prints and which ".mox"
 * files it leaves. The tests fill a Tree, hand Run the text for three reads of standard input
 * (folder, recursion, final Enter), and then look at the captured output and the files. The tree's
 * root stands for the program's own folder, so an empty first answer means the root. Expected
 * paths mix both separators: the root ends in "/", while the program puts "\" after the folder
 * names it completes itself.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/catalogc/tests/program_support.h"

namespace {

using catalogc_test::Tree;

// Everything printed before the first answer. It ends right after ">> " because input from a file
// is not echoed, so the next output goes on in the same line.
const char kBanner[] =
    "catalogc 1.0\n"
    "Translation catalogue compiler: .po to .mox\n"
    "------------------------------------------\n"
    "This version need po file encoded by UTF-8\n"
    "\n"
    "Please input search directory (default is the same as catalogc.exe)\n"
    ">> ";

// A header and one entry. The header's key is empty and is not emitted, which is why the tests
// expect "1 items written" for this text.
const char kOnePair[] = "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\nmsgid \"Open\"\nmsgstr \"Offnen\"\n";

TEST(CatalogcProgram, WholeDialogueWithDefaults) {
  Tree t;
  t.Write("a.po", kOnePair);
  // The upper-case ending must match as well. Only the last two characters of the path are
  // replaced, so "b.PO" becomes "b.mox".
  t.Write("sub/b.PO", "msgid \"x\"\nmsgstr \"y\"\nmsgid \"z\"\nmsgstr \"\"\n");
  t.Write("notes.txt", "msgid \"no\"\nmsgstr \"no\"\n");
  int rc = -1;
  std::string out = t.Run("\n\n\n", &rc);
  EXPECT_EQ(rc, 0);
  // The output is compared as a whole, so this also fixes the order: "a.po" first, then the folder
  // "sub".
  std::string expected = std::string(kBanner) + "default<" + t.root() + "> accepted\n" +
                         "\nRecursive or NOT (Y/N)\n>> default<Y> accepted\n"
                         "\nConverting po files to mox files ...\n\n"
                         "Write " + t.root() + "a.mox ...\n1 items written\n\n"
                         "Write " + t.root() + "sub\\b.mox ...\n2 items written\n\n"
                         "\nFinished!!\n";
  EXPECT_EQ(out, expected);
  const char a_mox[] = "mox1.0\x04\0\0\0Open\x06\0\0\0Offnen\0\0\0\0";
  // The eight zero bytes at the end are two words: the length of z's empty value and the zero that
  // closes the catalogue.
  const char b_mox[] = "mox1.0\x01\0\0\0x\x01\0\0\0y\x01\0\0\0z\0\0\0\0\0\0\0\0";
  EXPECT_EQ(t.Read("a.mox"), std::string(a_mox, sizeof a_mox - 1));
  EXPECT_EQ(t.Read("sub/b.mox"), std::string(b_mox, sizeof b_mox - 1));
  EXPECT_FALSE(t.Exists("notes.mox"));
}

// Answers for the two prompts and what must follow from them; shows_default_y is set where the
// second answer is neither a yes nor a no.
struct FolderCase {
  const char* answer;
  const char* recursion;
  const char* folder_shown;  // relative to the tree root, "" for the root itself
  bool recursive;
  bool shows_default_y;
};

TEST(CatalogcProgram, FolderAndRecursionAnswers) {
  // Without a leading separator the answer is put after the program's folder; with one, that first
  // character is dropped. "  po/  " is trimmed and keeps its own "/", so no "\" is added. Only the
  // first letter of the second answer counts: "yes" is a yes, while "x" falls back to the default,
  // which is to recurse.
  const FolderCase cases[] = {
      {"po", "N", "po\\", false, false},
      {"\\po", "n", "po\\", false, false},
      {"/po", "yes", "po\\", true, false},  // not an existing absolute folder
      {"  po/  ", "x", "po/", true, true},
      {"po", "", "po\\", true, true},
  };
  for (const FolderCase& c : cases) {
    Tree t;
    t.Write("po/top.po", kOnePair);
    t.Write("po/deep/inner.po", kOnePair);
    std::string out = t.Run(std::string(c.answer) + "\n" + c.recursion + "\n\n");
    std::string folder = t.root() + c.folder_shown;
    EXPECT_NE(out.find("Write " + folder + "top.mox ...\n1 items written\n"), std::string::npos)
        << c.answer << "\n" << out;
    // The inner file is compiled only if the walk went down into "deep", so its ".mox" tells
    // whether recursion was on.
    EXPECT_EQ(t.Exists("po/deep/inner.mox"), c.recursive) << c.answer;
    EXPECT_EQ(out.find("default<Y> accepted") != std::string::npos, c.shows_default_y) << c.answer;
  }
}

TEST(CatalogcProgram, AbsoluteAndDriveFolders) {
  Tree t, other;
  other.Write("x.po", kOnePair);
  // The other tree's root starts with "/" and exists, so it is taken as it stands instead of being
  // put after the program's folder.
  std::string out = t.Run(other.root() + "\nN\n\n");
  EXPECT_NE(out.find("Write " + other.root() + "x.mox ..."), std::string::npos) << out;
  EXPECT_TRUE(other.Exists("x.mox"));

  // An answer with ":" stands unchanged: here a folder named "d:" under the current one.
  Tree drive;
  drive.Write("d:/po/y.po", kOnePair);
  std::string cmd_out;
  {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A folder name with ":" is not joined to the program's folder, so it is looked up from the
    // current directory, which the started program inherits. The old directory is restored after
    // the run for the tests that follow.
    ASSERT_EQ(chdir(drive.root().c_str()), 0);
    cmd_out = drive.Run("d:\\po\nN\n\n");
    ASSERT_EQ(chdir(cwd), 0);
  }
  EXPECT_NE(cmd_out.find("Write d:\\po\\y.mox ..."), std::string::npos) << cmd_out;
  EXPECT_TRUE(drive.Exists("d:/po/y.mox"));
}

// The name crosses both conversions: the answer goes from UTF-8 to GBK on input, and the path back
// to UTF-8 when it is shown. The expected text therefore holds the same bytes as were typed.
TEST(CatalogcProgram, ChineseFolderNamesTypedAndShownInUtf8) {
  Tree t;
  const std::string folder = "\xE8\xAF\xAD\xE8\xA8\x80";  // "语言" in UTF-8, as typed and stored
  t.Write(folder + "/zh.po", kOnePair);
  std::string out = t.Run(folder + "\nN\n\n");
  EXPECT_NE(out.find("Write " + t.root() + folder + "\\zh.mox ...\n1 items written\n"), std::string::npos)
      << out;
  EXPECT_TRUE(t.Exists(folder + "/zh.mox"));
}

TEST(CatalogcProgram, FilesThatFailDoNotStopTheWalk) {
  Tree t;
  t.Write("1good.po", kOnePair);
  // A link without a target is listed in the folder but cannot be opened, so the error comes
  // before any "Write" line.
  ASSERT_EQ(symlink("/nonexistent/target", (t.root() + "2dangling.po").c_str()), 0);
  t.Write("3blocked.po", kOnePair);
  // Here the source reads well and the failure is in creating the output, so the error follows the
  // "Write" line.
  ASSERT_EQ(mkdir((t.root() + "3blocked.mox").c_str(), 0700), 0);  // cannot be created as a file
  t.Write("4last.po", kOnePair);
  std::string out = t.Run("\nN\n\n");
  EXPECT_NE(out.find("[Error] Failed to open file: " + t.root() + "2dangling.po\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Write " + t.root() + "3blocked.mox ...\n[Error] Failed to create file: " + t.root() +
                     "3blocked.mox\n"),
            std::string::npos)
      << out;
  EXPECT_TRUE(t.Exists("1good.mox"));
  EXPECT_TRUE(t.Exists("4last.mox"));
  EXPECT_NE(out.find("Finished!!"), std::string::npos);
}

TEST(CatalogcProgram, APipeNamedLikeAPoFileIsRefusedAtOnce) {
  Tree t;
  // Opening a pipe for reading normally waits until somebody opens it for writing. Nobody does
  // here, so a program that waited would hang until the time-out in Run.
  ASSERT_EQ(mkfifo((t.root() + "1pipe.po").c_str(), 0600), 0);
  t.Write("2after.po", kOnePair);
  std::string out = t.Run("\nN\n\n");
  EXPECT_NE(out.find("[Error] Failed to open file: " + t.root() + "1pipe.po\n"), std::string::npos)
      << out;
  EXPECT_TRUE(t.Exists("2after.mox"));
  EXPECT_NE(out.find("Finished!!"), std::string::npos);
}

TEST(CatalogcProgram, LinksToFoldersAreNotFollowedSoALoopEnds) {
  Tree t, outside;
  t.Write("po/a.po", kOnePair);
  t.Write("po/sub/b.po", kOnePair);
  outside.Write("far.po", kOnePair);
  // The target is relative to the link's own folder, so "up" leads from "po/sub" back to "po"; a
  // walk through it would meet "sub" again and again.
  ASSERT_EQ(symlink("..", (t.root() + "po/sub/up").c_str()), 0);
  // This link makes no loop but leaves the tree; "far.mox" would appear in the other folder if it
  // were followed.
  ASSERT_EQ(symlink(outside.root().c_str(), (t.root() + "po/away").c_str()), 0);
  std::string out = t.Run("po\nY\n\n");
  const std::string a = "Write " + t.root() + "po\\a.mox ...";
  ASSERT_NE(out.find(a), std::string::npos) << out;
  EXPECT_EQ(out.find(a, out.find(a) + 1), std::string::npos) << "a.po converted once";
  EXPECT_NE(out.find("Write " + t.root() + "po\\sub\\b.mox ..."), std::string::npos) << out;
  EXPECT_FALSE(outside.Exists("far.mox"));
  EXPECT_NE(out.find("Finished!!"), std::string::npos);
}

TEST(CatalogcProgram, AMoxNameThatIsALinkIsNotWrittenThrough) {
  Tree t, outside;
  outside.Write("victim.txt", "keep");
  t.Write("1linked.po", kOnePair);
  // The target exists: creating the output through the link would empty "victim.txt" and fill it
  // with the catalogue.
  ASSERT_EQ(symlink((outside.root() + "victim.txt").c_str(), (t.root() + "1linked.mox").c_str()), 0);
  t.Write("2dangling.po", kOnePair);
  // The target does not exist: creating through the link would make "made.txt" in the other
  // folder.
  ASSERT_EQ(symlink((outside.root() + "made.txt").c_str(), (t.root() + "2dangling.mox").c_str()), 0);
  t.Write("3plain.po", kOnePair);
  std::string out = t.Run("\nN\n\n");
  for (const char* name : {"1linked.mox", "2dangling.mox"}) {
    const std::string mox = t.root() + name;
    EXPECT_NE(out.find("Write " + mox + " ...\n[Error] Failed to create file: " + mox + "\n"),
              std::string::npos)
        << out;
  }
  EXPECT_EQ(outside.Read("victim.txt"), "keep");
  EXPECT_FALSE(outside.Exists("made.txt"));
  EXPECT_TRUE(t.Exists("3plain.mox"));
}

TEST(CatalogcProgram, ControlBytesInNamesReachTheTerminalEscaped) {
  Tree t;
  // ESC ] 0 ; up to BEL sets the title of a terminal and ESC [2J clears its screen, so these names
  // would act on the terminal if printed raw.
  t.Write("a\x1b]0;owned\x07\x1b[2J.po", kOnePair);
  t.Write("b\rc.po", kOnePair);
  std::string out = t.Run("\nN\n\n");
  // Each control byte shows as "\x" and two hex digits, ESC as \x1B. Only the display changes: the
  // file on disk keeps the raw bytes in its name, as the last check shows.
  EXPECT_NE(out.find("Write " + t.root() + "a\\x1B]0;owned\\x07\\x1B[2J.mox ...\n1 items written\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Write " + t.root() + "b\\x0Dc.mox ..."), std::string::npos) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out.find('\x07'), std::string::npos);
  EXPECT_EQ(out.find('\r'), std::string::npos);
  EXPECT_TRUE(t.Exists("a\x1b]0;owned\x07\x1b[2J.mox"));
}

TEST(CatalogcProgram, APoFileBeyondWhatTheReaderTakesIsReportedAndTheWalkGoesOn) {
  Tree t;
  // Sparse: 4 GiB and one byte on disk without the blocks.
  const std::string big = t.root() + "1big.po";
  int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // The size is 4294967297, two more than the largest 32-bit count. Cut to 32 bits it would be 1,
  // so the program has to compare the length before it narrows it.
  ASSERT_EQ(ftruncate(fd, (off_t{1} << 32) + 1), 0);
  close(fd);
  t.Write("2small.po", kOnePair);
  std::string out = t.Run("\nN\n\n");
  // The length is checked before the output is opened, so no "1big.mox" is left behind.
  EXPECT_NE(out.find("[Error] Failed to read file: " + big + "\n"), std::string::npos) << out;
  EXPECT_FALSE(t.Exists("1big.mox"));
  EXPECT_TRUE(t.Exists("2small.mox"));
}

// With no input at all, both prompts get an empty answer and take their defaults, and the final
// wait returns at once, so the program still ends with code 0.
TEST(CatalogcProgram, EndOfInputAnswersWithDefaults) {
  Tree t;
  t.Write("a.po", kOnePair);
  int rc = -1;
  std::string out = t.Run("", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("default<Y> accepted"), std::string::npos);
  EXPECT_TRUE(t.Exists("a.mox"));
}

}  // namespace
