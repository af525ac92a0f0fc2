/*
 * Checks mfc::CFile against real files on disk: creating, reading, seeking, cutting, sharing
 * between open objects, renaming and removing. Each test makes its own scratch folder and builds
 * its paths inside it, so no test depends on another's files. Failures are expected in two forms:
 * Open returns false and fills the exception it was given, while Remove, Rename and a Read on an
 * unopened file throw CFileException.
 */
#include "platform/mfc/file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/testing/scratch_folder.h"

namespace {

TEST(CFile, WritesReadsSeeksAndTruncates) {
  qor_test::ScratchFolder scratch("qor_cfile");
  const std::string dir = scratch.path();
  std::string name = dir + "\\data.bin";  // either separator works
  mfc::CFile out;
  ASSERT_TRUE(out.Open(name.c_str(), mfc::CFile::modeCreate | mfc::CFile::modeWrite));
  out.Write("hello world", 11);
  out.Close();

  mfc::CFile in(name.c_str(), mfc::CFile::modeRead);
  EXPECT_EQ(in.GetLength(), 11u);
  char buf[32] = {};
  EXPECT_EQ(in.Read(buf, 5), 5u);
  EXPECT_EQ(std::string(buf, 5), "hello");
  // Five back from the end of 11 bytes is offset 6, the "w" of "world". The next read therefore
  // gets 5 of the 32 bytes asked for, and the one after gets 0, which means end of file and not an
  // error.
  EXPECT_EQ(in.Seek(-5, mfc::CFile::end), 6u);
  EXPECT_EQ(in.Read(buf, sizeof buf), 5u);
  EXPECT_EQ(in.Read(buf, sizeof buf), 0u);
  in.Close();

  mfc::CFile keep;
  // modeNoTruncate keeps what an existing file holds although modeCreate is given; the length of
  // 11 shows it.
  ASSERT_TRUE(keep.Open(name.c_str(), mfc::CFile::modeCreate | mfc::CFile::modeNoTruncate |
                                          mfc::CFile::modeReadWrite));
  EXPECT_EQ(keep.GetLength(), 11u);
  keep.SetLength(3);
  EXPECT_EQ(keep.GetLength(), 3u);
  keep.Close();
  mfc::CFile::Remove(name.c_str());
  EXPECT_THROW(mfc::CFile::Remove(name.c_str()), mfc::CFileException);
}

TEST(CFile, ReportsWhyOpenFailed) {
  struct Case {
    const char* name;
    unsigned flags;
    int cause;
  };
  qor_test::ScratchFolder scratch("qor_cfile");
  const std::string dir = scratch.path();
  std::string missing = dir + "/none/x.txt";
  // The first two cases share a path whose folder "none" does not exist: modeCreate makes a file
  // but not its folders, so the cause is the same. The pointers belong to missing and dir, which
  // must outlive the table.
  const Case cases[] = {
      {missing.c_str(), mfc::CFile::modeRead, mfc::CFileException::fileNotFound},
      {missing.c_str(), mfc::CFile::modeCreate | mfc::CFile::modeWrite,
       mfc::CFileException::fileNotFound},
      {dir.c_str(), mfc::CFile::modeRead, mfc::CFileException::accessDenied},
  };
  for (const Case& c : cases) {
    mfc::CFile f;
    mfc::CFileException e;
    EXPECT_FALSE(f.Open(c.name, c.flags, &e)) << c.name;
    EXPECT_EQ(e.m_cause, c.cause) << c.name;
    EXPECT_EQ(e.m_strFileName, c.name);
    EXPECT_FALSE(f.IsOpen());
  }
  // Never opened: the read throws, since a plain 0 would look like the end of a file.
  mfc::CFile closed;
  char b;
  EXPECT_THROW(closed.Read(&b, 1), mfc::CFileException);
}

TEST(CFile, ShareModesAreKept) {
  qor_test::ScratchFolder scratch("qor_cfile");
  const std::string dir = scratch.path();
  std::string name = dir + "/held.txt";
  // Stays open through the checks below; others may read beside it but not write.
  mfc::CFile writer(name.c_str(), mfc::CFile::modeCreate | mfc::CFile::modeWrite |
                                      mfc::CFile::shareDenyWrite);
  mfc::CFile reader, second;
  // Sharing is checked both ways: the writer lets others read, and the reader's shareDenyNone puts
  // up with the writer's access.
  EXPECT_TRUE(reader.Open(name.c_str(), mfc::CFile::modeRead | mfc::CFile::shareDenyNone));
  mfc::CFileException e;
  EXPECT_FALSE(second.Open(name.c_str(), mfc::CFile::modeWrite | mfc::CFile::shareDenyNone, &e));
  EXPECT_EQ(e.m_cause, mfc::CFileException::sharingViolation);
  EXPECT_FALSE(second.Open(name.c_str(), mfc::CFile::modeRead, &e));  // compatibility is exclusive
  EXPECT_EQ(e.m_cause, mfc::CFileException::sharingViolation);
  EXPECT_THROW(mfc::CFile::Remove(name.c_str()), mfc::CFileException);
  writer.Close();
  reader.Close();
  mfc::CFile::Remove(name.c_str());
}

TEST(CFile, RenameNeverReplaces) {
  qor_test::ScratchFolder scratch("qor_cfile");
  const std::string dir = scratch.path();
  std::string a = dir + "/a", b = dir + "/b";
  { mfc::CFile f(a.c_str(), mfc::CFile::modeCreate | mfc::CFile::modeWrite); }
  { mfc::CFile f(b.c_str(), mfc::CFile::modeCreate | mfc::CFile::modeWrite); }
  // The refused rename must leave a in place, because the same call has to succeed once b is
  // removed.
  EXPECT_THROW(mfc::CFile::Rename(a.c_str(), b.c_str()), mfc::CFileException);
  mfc::CFile::Remove(b.c_str());
  mfc::CFile::Rename(a.c_str(), b.c_str());
  mfc::CFile f;
  EXPECT_TRUE(f.Open(b.c_str(), mfc::CFile::modeRead));
}

}  // namespace
