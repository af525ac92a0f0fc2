// Whole store files: reading, writing through a ".tmp" that replaces the
// file in one step, and the replacement itself, which leaves no block of
// the file it replaced.
#include "base/storage/store_whole_file_internal.h"

#include <gtest/gtest.h>

#include <string>

#include "base/storage/file_key_internal.h"
#include "base/storage/qor_file.h"
#include "base/storage/qor_file_system_internal.h"
#include "base/storage/tests/store_fixture.h"

namespace {

using qor_base::CQorFile;
using StoreWholeFileTest = StoreTest;

// Byte i is seed + 13 * i, cut to eight bits: Bytes(10, 7) starts 7, 20, 33. Different seeds keep
// the two contents of a test apart.
std::string Bytes(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 13);
  return s;
}

TEST_F(StoreWholeFileTest, WritesReplaceAndReadsGiveEveryByte) {
  std::string bytes;
  EXPECT_FALSE(qor_base::ReadStoreFile("a.bin", bytes));
  EXPECT_FALSE(qor_base::StoreFileExists("a.bin"));

  // The big content has 3 * 65,536 + 5 = 196,613 bytes and the small one ten, so the later
  // overwrite has blocks to get rid of.
  const std::string big = Bytes(3 * 65536 + 5, 1), small = Bytes(10, 7);
  ASSERT_TRUE(qor_base::WriteStoreFile("a.bin", big));
  ASSERT_TRUE(qor_base::ReadStoreFile("a.bin", bytes));
  // Compared inside EXPECT_TRUE so that a mismatch does not print both long strings, as EXPECT_EQ
  // would.
  EXPECT_TRUE(bytes == big);
  EXPECT_TRUE(qor_base::StoreFileExists("a.bin"));
  EXPECT_FALSE(qor_base::StoreFileExists("a.bi"));  // a prefix is no file
  EXPECT_FALSE(qor_base::StoreFileExists("a.bin.tmp"));

  // Over a longer file: its later blocks go too.
  ASSERT_TRUE(qor_base::WriteStoreFile("a.bin", small));
  ASSERT_TRUE(qor_base::ReadStoreFile("a.bin", bytes));
  EXPECT_EQ(bytes, small);
  // Looks below the file calls at the records themselves, keyed by kind, block number from 1 and
  // name. Reading the file back would not show blocks 2 to 4 if they had stayed behind.
  qor_base::CQorFileSystem* store = qor_base::CQorFileSystem::Instance();
  std::string block;
  EXPECT_TRUE(store->GetRecord(qor_base::kDataBlockKind, 1, "a.bin", &block));
  for (uint32_t n = 2; n <= 4; ++n)
    EXPECT_FALSE(store->GetRecord(qor_base::kDataBlockKind, n, "a.bin", &block)) << n;
  EXPECT_FALSE(store->GetRecord(qor_base::kDataBlockKind, 1, "a.bin.tmp", &block));

  // A zero byte inside is kept.
  ASSERT_TRUE(qor_base::WriteStoreFile("z.bin", std::string("a\0b", 3)));
  ASSERT_TRUE(qor_base::ReadStoreFile("z.bin", bytes));
  // The explicit length 3 matters: built from the literal alone, the string would end at the zero
  // byte and hold just "a".
  EXPECT_EQ(bytes, std::string("a\0b", 3));
}

TEST_F(StoreWholeFileTest, AReplacementRefusedLeavesBothFiles) {
  ASSERT_TRUE(qor_base::WriteStoreFile("t.bin", "target"));
  ASSERT_TRUE(qor_base::WriteStoreFile("s.bin", "source"));
  {
    // The reader stays open until the end of this scope and blocks both ways of replacing t.bin:
    // directly, and through the ".tmp" of a write. The scope must end before the last replacement
    // below, which is expected to succeed.
    CQorFile open;
    ASSERT_TRUE(open.Open("t.bin", CQorFile::modeRead));
    EXPECT_FALSE(qor_base::ReplaceStoreFile("s.bin", "t.bin"));
    EXPECT_FALSE(qor_base::WriteStoreFile("t.bin", "new"));
  }
  EXPECT_TRUE(FileMessages::Get().Has(Error("文件\"s.bin\"替换文件\"t.bin\"失败;")));
  std::string bytes;
  ASSERT_TRUE(qor_base::ReadStoreFile("t.bin", bytes));
  EXPECT_EQ(bytes, "target");
  ASSERT_TRUE(qor_base::ReadStoreFile("s.bin", bytes));
  EXPECT_EQ(bytes, "source");
  EXPECT_FALSE(qor_base::StoreFileExists("t.bin.tmp"));
  // Refused even with no reader open: a missing source, a file onto itself and a null name. The
  // second must also leave s.bin in place, because the next replacement uses it.
  EXPECT_FALSE(qor_base::ReplaceStoreFile("missing.bin", "t.bin"));
  EXPECT_FALSE(qor_base::ReplaceStoreFile("s.bin", "s.bin"));
  EXPECT_FALSE(qor_base::ReplaceStoreFile(nullptr, "t.bin"));

  // The same call that failed under the open reader now succeeds, and it moves the file: the
  // source name is gone afterwards.
  ASSERT_TRUE(qor_base::ReplaceStoreFile("s.bin", "t.bin"));
  ASSERT_TRUE(qor_base::ReadStoreFile("t.bin", bytes));
  EXPECT_EQ(bytes, "source");
  EXPECT_FALSE(qor_base::StoreFileExists("s.bin"));
}

}  // namespace
