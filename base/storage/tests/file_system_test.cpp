// The store on its records: blocks of 65,536 bytes under the file's name, the
// information record, the sharing of handles, renaming and removing as one
// write each, the key order and the listing of a folder.
#include "base/storage/qor_file_system_internal.h"

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "base/storage/tests/store_fixture.h"
#include "platform/bytes/little_endian.h"

namespace {

using qor_base::CLevelDbImp;
using qor_base::CQorFileSystem;

constexpr uint32_t R = CQorFileSystem::kRead, W = CQorFileSystem::kWrite, RW = CQorFileSystem::kReadWrite;
constexpr uint32_t kOpenAlways = CQorFileSystem::kOpenAlways, kCreate = CQorFileSystem::kCreateAlways,
                   kExisting = CQorFileSystem::kOpenExisting;

// Lays a record key out by hand: the kind and the index as two little-endian 32-bit numbers, then
// the name without a terminator. Data blocks are kind 0 and count from 1; the information record
// is kind 1, index 0. Key(0, 2, "a.bin") is 13 bytes long, the name starting at offset 8.
std::string Key(int32_t kind, uint32_t index, const std::string& name) {
  std::string key(8, '\0');
  qor_platform::StoreLE32(&key[0], static_cast<uint32_t>(kind));
  qor_platform::StoreLE32(&key[4], index);
  return key + name;
}

// i * 13 repeats every 256 bytes, so without the i / 65536 term all blocks would hold the same
// bytes and a swapped or repeated block would go unnoticed. With it, Bytes(140000, 'a') starts its
// three blocks with 'a', 'b' and 'c'.
std::string Bytes(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 13 + i / 65536);
  return s;
}

class FileSystemTest : public StoreTest {
 protected:
  FileSystemTest() { Reopen(); }

  void Reopen() {
    // The old store goes first: the assignment alone would build the new one while the old still
    // lived, and LevelDB lets a folder be open only once at a time. Handles of the old store mean
    // nothing to the new one.
    store_.reset();
    store_ = std::make_unique<CQorFileSystem>();
  }
  // The store closed and its database opened on its own, for reading and
  // changing records underneath it.
  template <typename F>
  void WithDatabase(F f) {
    // LevelDB's lock on the folder has to be released before the database can be opened here, so
    // callers close their handles beforehand.
    store_.reset();
    {
      // The inner scope closes this database before Reopen builds a store on the same folder.
      CLevelDbImp db;
      // Must be the comparator the store uses: LevelDB records its name in the database and
      // refuses to open it under another.
      db.setComparator(FileKeyComparator::Instance());
      ASSERT_TRUE(db.open(exe_ + "QorFile\\"));
      f(db);
    }
    Reopen();
  }

  // Keeps a record that exists but holds no bytes, which gives an empty string, apart from one
  // that is not there. The length tests depend on the difference.
  std::string Record(int32_t kind, uint32_t index, const std::string& name) {
    std::string value;
    return store_->GetRecord(kind, index, name.c_str(), &value) ? value : "<missing>";
  }
  // Length and block count from the 24-byte information record.
  std::pair<uint64_t, uint32_t> Info(const std::string& name) {
    std::string v = Record(1, 0, name);
    // A record that is missing or of the wrong size gives a pair no test expects, so the
    // comparison fails instead of reading past the end.
    if (v.size() != 24) return {~0ull, ~0u};
    // The length is the 64-bit number at offset 12 and the block count the 32-bit number at offset
    // 20, which ends the 24 bytes.
    return {qor_platform::LoadLE64(&v[12]), qor_platform::LoadLE32(&v[20])};
  }
  // Returns the handle still open, positioned after the last byte: a further Write appends, and
  // renaming, removing or reopening the file needs a Close first.
  int32_t Make(const std::string& name, const std::string& bytes) {
    int32_t h = store_->Open(name.c_str(), RW, kCreate);
    uint64_t done = 0;
    EXPECT_TRUE(store_->Write(h, bytes.data(), bytes.size(), done));
    EXPECT_EQ(done, bytes.size());
    return h;
  }
  // Rewinds the handle and leaves it at the end of what it read, so a caller that writes next has
  // to set the position again. The handle must be open for reading.
  std::string ReadAll(int32_t h) {
    uint64_t length = 0, done = 0;
    EXPECT_TRUE(store_->GetLength(h, length));
    std::string out(length, '\0');
    EXPECT_TRUE(store_->SetPosition(h, 0));
    EXPECT_TRUE(store_->Read(h, &out[0], length, done));
    // A short read then shows as a shorter string, not as zeros that could pass for file content.
    out.resize(done);
    return out;
  }

  std::unique_ptr<CQorFileSystem> store_;
};

TEST_F(FileSystemTest, BlocksHoldSixtyFourKilobytesEach) {
  // Exactly one full block: the count must be 1, with no empty second block started.
  const std::string bytes = Bytes(65536, 'a');
  int32_t h = Make("big.bin", bytes);
  EXPECT_EQ(Info("big.bin"), std::make_pair(uint64_t{65536}, 1u)) << "written with the blocks";
  EXPECT_EQ(Record(0, 1, "big.bin"), bytes);
  EXPECT_EQ(Record(0, 2, "big.bin"), "<missing>");
  uint64_t done = 0;
  // Make left the position at 65536, so this byte becomes the first of block 2.
  ASSERT_TRUE(store_->Write(h, "z", 1, done));
  EXPECT_EQ(Info("big.bin"), std::make_pair(uint64_t{65537}, 2u));
  EXPECT_EQ(Record(0, 2, "big.bin"), "z");
  ASSERT_TRUE(store_->Close(h));
  EXPECT_EQ(Record(1, 0, "big.bin").size(), 24u);

  h = store_->Open("big.bin", R, kExisting);
  ASSERT_EQ(h, 0);
  EXPECT_EQ(ReadAll(h), bytes + "z");
  // Reads across a block boundary, from the middle of one block into the next.
  std::string part(10, '\0');
  // Seven bytes from 65530 are the last six of block 1 and the single byte of block 2, which
  // leaves the position at 65537.
  ASSERT_TRUE(store_->SetPosition(h, 65530));
  ASSERT_TRUE(store_->Read(h, &part[0], 7, done));
  EXPECT_EQ(done, 7u);
  EXPECT_EQ(part.substr(0, 7), bytes.substr(65530) + "z");
  uint64_t position = 0;
  EXPECT_TRUE(store_->GetPosition(h, position));
  EXPECT_EQ(position, 65537u);
  EXPECT_FALSE(store_->Write(h, "x", 1, done)) << "a reading handle does not write";
  EXPECT_FALSE(store_->SetLength(h, 3));
}

TEST_F(FileSystemTest, LengthChangesStoreAndDeleteBlocks) {
  int32_t h = store_->Open("z.bin", RW, kCreate);
  // 100000 bytes need two blocks (65536 + 34464). Both records are created but hold nothing; a
  // read fills what a block record lacks with zeros.
  ASSERT_TRUE(store_->SetLength(h, 100000));
  EXPECT_EQ(Record(0, 1, "z.bin"), "");
  EXPECT_EQ(Record(0, 2, "z.bin"), "");
  EXPECT_EQ(Info("z.bin"), std::make_pair(uint64_t{100000}, 2u));
  EXPECT_EQ(ReadAll(h), std::string(100000, '\0'));

  const std::string bytes = Bytes(100000, 'q');
  uint64_t done = 0;
  // ReadAll left the position at 100000; without this the write would append instead of filling
  // the file.
  ASSERT_TRUE(store_->SetPosition(h, 0));
  ASSERT_TRUE(store_->Write(h, bytes.data(), bytes.size(), done));
  // Cutting to 10 bytes rewrites block 1 at its new size and deletes block 2, so no old bytes are
  // left to come back when the file grows again.
  ASSERT_TRUE(store_->SetLength(h, 10));
  EXPECT_EQ(Record(0, 1, "z.bin"), bytes.substr(0, 10));
  EXPECT_EQ(Record(0, 2, "z.bin"), "<missing>");
  EXPECT_EQ(Info("z.bin"), std::make_pair(uint64_t{10}, 1u));
  // Growing inside the last block leaves it; the bytes beyond read as zero.
  ASSERT_TRUE(store_->SetLength(h, 20));
  EXPECT_EQ(Record(0, 1, "z.bin"), bytes.substr(0, 10));
  EXPECT_EQ(ReadAll(h), bytes.substr(0, 10) + std::string(10, '\0'));
  // An empty file has no data blocks, but its information record stays, with length and count at
  // zero.
  ASSERT_TRUE(store_->SetLength(h, 0));
  EXPECT_EQ(Record(0, 1, "z.bin"), "<missing>");
  EXPECT_EQ(Info("z.bin"), std::make_pair(uint64_t{0}, 0u));
}

// A handle that reads and writes by turns always sees its own last write.
TEST_F(FileSystemTest, AReadingWriterSeesEachOfItsWrites) {
  int32_t h = Make("rw.bin", "aaaa");
  EXPECT_EQ(ReadAll(h), "aaaa");
  uint64_t done = 0;
  ASSERT_TRUE(store_->SetPosition(h, 1));
  ASSERT_TRUE(store_->Write(h, "bb", 2, done));
  EXPECT_EQ(ReadAll(h), "abba");
  ASSERT_TRUE(store_->SetLength(h, 2));
  EXPECT_EQ(ReadAll(h), "ab");
  ASSERT_TRUE(store_->SetLength(h, 70000));
  // 65535 is the last byte of block 1: "x" ends that block and "yz" begin block 2, so one write
  // changes both.
  ASSERT_TRUE(store_->SetPosition(h, 65535));
  ASSERT_TRUE(store_->Write(h, "xyz", 3, done));
  std::string all = ReadAll(h);
  EXPECT_EQ(all.substr(0, 2), "ab");
  // The explicit size keeps the zeros on either side of "xyz", at 65534 and 65538; a plain literal
  // would end at its first zero.
  EXPECT_EQ(all.substr(65534, 5), std::string("\0xyz\0", 5));
  ASSERT_TRUE(store_->Close(h));
  h = store_->Open("rw.bin", R, kExisting);
  EXPECT_EQ(ReadAll(h), all);
}

TEST_F(FileSystemTest, AWriteBeyondTheEndStoresTheBlocksBetween) {
  int32_t h = store_->Open("gap.bin", W, kCreate);
  // The position may lie past the end. The three bytes land at offsets 5 to 7 of block 4, giving a
  // length of 196616. Blocks 1 to 3 need records too, since a read fails on a missing block.
  ASSERT_TRUE(store_->SetPosition(h, 3 * 65536 + 5));
  uint64_t done = 0;
  ASSERT_TRUE(store_->Write(h, "abc", 3, done));
  EXPECT_EQ(Info("gap.bin"), std::make_pair(uint64_t{3 * 65536 + 8}, 4u));
  // The handle was opened for writing only, so reading back takes a new one.
  ASSERT_TRUE(store_->Close(h));
  h = store_->Open("gap.bin", R, kExisting);
  EXPECT_EQ(ReadAll(h), std::string(3 * 65536 + 5, '\0') + "abc");
}

TEST_F(FileSystemTest, ManyReadersOrOneWriter) {
  ASSERT_TRUE(store_->Close(Make("s.txt", "shared")));
  int32_t a = store_->Open("s.txt", R, kExisting), b = store_->Open("s.txt", R, kOpenAlways);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  // Has searches everything collected so far; clearing first ties the message to the refused open
  // below.
  FileMessages::Get().Clear();
  EXPECT_EQ(store_->Open("s.txt", W, kExisting), -1);
  EXPECT_TRUE(FileMessages::Get().Has(Error("文件系统注册文件\"s.txt\"失败;")));
  EXPECT_EQ(store_->Open("s.txt", R, kCreate), -1) << "an open file is not replaced";
  EXPECT_FALSE(store_->Remove("s.txt"));
  EXPECT_FALSE(store_->Rename("s.txt", "t.txt"));
  EXPECT_FALSE(store_->Rename("other", "s.txt"));
  EXPECT_EQ(ReadAll(b), "shared");

  ASSERT_TRUE(store_->Close(a));
  EXPECT_FALSE(store_->Close(a)) << "closed already";
  // Closing a freed id 0 while b still holds 1, so this open gets 0 again.
  int32_t c = store_->Open("c.txt", W, kCreate);
  EXPECT_EQ(c, 0) << "the smallest free id";
  ASSERT_TRUE(store_->Close(b));
  // The last reader has gone, so a writer is let in; c holds id 0, which leaves 1.
  int32_t w = store_->Open("s.txt", RW, kExisting);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(store_->Open("s.txt", R, kExisting), -1) << "a writer excludes readers";
  ASSERT_TRUE(store_->Close(w));
  ASSERT_TRUE(store_->Close(c));
  EXPECT_TRUE(store_->Rename("s.txt", "t.txt"));
  EXPECT_TRUE(store_->Remove("t.txt"));
  EXPECT_EQ(Record(1, 0, "t.txt"), "<missing>");
  EXPECT_FALSE(store_->Close(-1));
}

TEST_F(FileSystemTest, OpeningFollowsTheDisposition) {
  FileMessages::Get().Clear();
  EXPECT_EQ(store_->Open("none", R, kExisting), -1);
  EXPECT_TRUE(FileMessages::Get().Has(Error("获取文件\"none\"信息失败;")));
  // The name is missing as well, but an access value that is not accepted gets its own message.
  EXPECT_EQ(store_->Open("none", 3, kExisting), -1);
  EXPECT_TRUE(FileMessages::Get().Has(Error("dwAccess类型无效;")));
  EXPECT_EQ(store_->Open(nullptr, R, kOpenAlways), -1);
  EXPECT_TRUE(FileMessages::Get().Has(Error("创建文件对象失败，原有：无效文件名;")));

  ASSERT_TRUE(store_->Close(Make("d.bin", Bytes(70000, 'd'))));
  int32_t h = store_->Open("d.bin", RW, kOpenAlways);
  EXPECT_EQ(ReadAll(h), Bytes(70000, 'd')) << "open or create keeps the file";
  ASSERT_TRUE(store_->Close(h));
  h = store_->Open("d.bin", W, kCreate);
  // Replacing takes effect at the open itself: length and count are zero before anything is
  // written or closed.
  EXPECT_EQ(Info("d.bin"), std::make_pair(uint64_t{0}, 0u));
  EXPECT_EQ(Record(0, 1, "d.bin"), "<missing>") << "the replaced file's blocks go with it";
  EXPECT_EQ(Record(0, 2, "d.bin"), "<missing>");
  ASSERT_TRUE(store_->Close(h));
}

TEST_F(FileSystemTest, RenameMovesTheFileWholeAndNeverReplaces) {
  // 140000 bytes make three blocks (65536 + 65536 + 8928), so the rename has several data records
  // to move along with the information record.
  ASSERT_TRUE(store_->Close(Make("a.bin", Bytes(140000, 'a'))));
  ASSERT_TRUE(store_->Close(Make("b.bin", "bee")));
  // Taken before the renames, to show that the creation time travels with the file and is not set
  // anew.
  CQorFileStatus before;
  ASSERT_TRUE(store_->GetStatus("a.bin", before));
  EXPECT_FALSE(store_->Rename("a.bin", "b.bin"));
  EXPECT_FALSE(store_->Rename("a.bin", "a.bin"));
  EXPECT_FALSE(store_->Rename("missing", "c.bin"));
  EXPECT_EQ(Info("b.bin"), std::make_pair(uint64_t{3}, 1u));

  ASSERT_TRUE(store_->Rename("a.bin", "c.bin"));
  EXPECT_EQ(Record(1, 0, "a.bin"), "<missing>");
  for (uint32_t n = 1; n <= 3; ++n) EXPECT_EQ(Record(0, n, "a.bin"), "<missing>") << n;
  CQorFileStatus after;
  ASSERT_TRUE(store_->GetStatus("c.bin", after));
  EXPECT_EQ(after.created, before.created);
  EXPECT_EQ(uint64_t{after.size}, 140000u);
  int32_t h = store_->Open("c.bin", R, kExisting);
  EXPECT_EQ(ReadAll(h), Bytes(140000, 'a'));
}

TEST_F(FileSystemTest, ARenameThatCannotCopyABlockLeavesTheFileWhereItWas) {
  ASSERT_TRUE(store_->Close(Make("a.bin", Bytes(140000, 'a'))));
  // With block 2 of 3 gone, the copy can read block 1 before it fails. Since a rename is one
  // write, that block must not appear under the new name either. The false makes the deletion
  // immediate instead of batched.
  WithDatabase([](CLevelDbImp& db) { ASSERT_TRUE(db.del(Key(0, 2, "a.bin"), false)); });
  EXPECT_FALSE(store_->Rename("a.bin", "c.bin"));
  EXPECT_EQ(Record(1, 0, "c.bin"), "<missing>");
  EXPECT_EQ(Record(0, 1, "c.bin"), "<missing>") << "no block was copied";
  EXPECT_EQ(Info("a.bin"), std::make_pair(uint64_t{140000}, 3u));
  EXPECT_EQ(Record(0, 1, "a.bin"), Bytes(140000, 'a').substr(0, 65536));
  EXPECT_EQ(Record(0, 3, "a.bin"), Bytes(140000, 'a').substr(131072));
  int32_t h = store_->Open("c.bin", W, kOpenAlways);
  EXPECT_EQ(h, 0) << "the registrations were released";
}

TEST_F(FileSystemTest, AMissingBlockFailsTheReadInsteadOfInventingBytes) {
  ASSERT_TRUE(store_->Close(Make("a.bin", Bytes(140000, 'a'))));
  WithDatabase([](CLevelDbImp& db) { ASSERT_TRUE(db.del(Key(0, 2, "a.bin"), false)); });
  int32_t h = store_->Open("a.bin", RW, kExisting);
  std::string out(140000, '\0');
  // The position starts at 9 so that the zero checked below can only come from GetPosition.
  uint64_t done = 0, position = 9;
  // Block 1 is delivered and counted in `done`, but the failed read leaves the handle's position
  // where it was.
  EXPECT_FALSE(store_->Read(h, &out[0], out.size(), done));
  EXPECT_EQ(done, 65536u);
  ASSERT_TRUE(store_->GetPosition(h, position));
  EXPECT_EQ(position, 0u);
  // 70000 lies inside block 2 (65536 to 131071). Changing one byte there needs the rest of the
  // block, so the write fails too and creates no record.
  ASSERT_TRUE(store_->SetPosition(h, 70000));
  EXPECT_FALSE(store_->Write(h, "x", 1, done));
  EXPECT_EQ(Record(0, 2, "a.bin"), "<missing>");
}

TEST_F(FileSystemTest, DataBlocksSortBeforeInformationRecordsAndByNumber) {
  int32_t h = store_->Open("b", W, kCreate);
  // Ten blocks for "b", one for "a" and an information record for each make the 13 records counted
  // below.
  ASSERT_TRUE(store_->SetLength(h, 10 * 65536));
  ASSERT_TRUE(store_->Close(h));
  ASSERT_TRUE(store_->Close(Make("a", "x")));
  std::vector<std::pair<int32_t, uint32_t>> order;
  std::vector<std::string> names;
  WithDatabase([&](CLevelDbImp& db) {
    // The iterator is local to the lambda, so it is gone before WithDatabase closes the database,
    // as LevelDB requires.
    auto it = db.getIterator(false);
    for (it->SeekToFirst(); it->Valid(); it->Next()) {
      ASSERT_GE(it->key().size(), 8u);
      order.emplace_back(static_cast<int32_t>(qor_platform::LoadLE32(it->key().data())),
                         qor_platform::LoadLE32(it->key().data() + 4));
      names.push_back(it->key().ToString().substr(8));
    }
  });
  ASSERT_EQ(order.size(), 13u);
  // Positions 0 and 1 are block 1 of "a" and of "b", 2 to 10 are blocks 2 to 10 of "b", and the
  // two information records come last.
  for (size_t i = 0; i < 11; ++i) EXPECT_EQ(order[i].first, 0) << i;
  EXPECT_EQ(order[11], std::make_pair(1, 0u));
  EXPECT_EQ(names[11], "a");
  EXPECT_EQ(names[12], "b");
  EXPECT_EQ(order[0], std::make_pair(0, 1u));
  EXPECT_EQ(names[0], "a") << "block 1 of both, by name";
  EXPECT_EQ(names[1], "b");
  EXPECT_EQ(order[2], std::make_pair(0, 2u));
  EXPECT_EQ(order[10], std::make_pair(0, 10u)) << "block 2 before block 10";
}

TEST_F(FileSystemTest, ListFolderFindsTheNamesThatBeginWithThePrefix) {
  // In the last name the byte \xd5 and the backslash after it form one character of code page 936,
  // so that backslash is no folder separator. "cfgx.xml" and "cfg" lack the prefix's backslash and
  // must not be listed.
  for (const char* name : {"cfg\\a.xml", "cfg\\sub\\b.xml", "cfgx.xml", "cfg", "cfg\\\xd5\\.xml"})
    ASSERT_TRUE(store_->Close(store_->Open(name, W, kCreate))) << name;
  // The leftover entry shows that the list is replaced, not added to, also when nothing is found.
  std::vector<std::string> names{"stale"};
  ASSERT_TRUE(store_->ListFolder("cfg\\", names));
  // Names below subfolders are included, and bytes compare as unsigned: \xd5 sorts after "s".
  EXPECT_EQ(names, (std::vector<std::string>{"cfg\\a.xml", "cfg\\sub\\b.xml", "cfg\\\xd5\\.xml"}));
  EXPECT_FALSE(store_->ListFolder("none\\", names));
  EXPECT_TRUE(names.empty());
  ASSERT_TRUE(store_->ListFolder("", names));
  EXPECT_EQ(names.size(), 5u);
}

// The records as another program reads them from the database folder.
TEST_F(FileSystemTest, RecordsReadByAnIndependentLevelDbClient) {
  int32_t h = Make("cfg\\a.xml", Bytes(65537, 'r'));
  ASSERT_TRUE(store_->Close(h));
  CQorFileStatus status;
  ASSERT_TRUE(store_->GetStatus("cfg\\a.xml", status));
  // The script opens the same folder, so the store has to let go of it first; the status was read
  // while it was still open.
  store_.reset();
  std::string command =
      "/usr/bin/python3 '" QOR_SOURCE_DIR "/base/storage/tests/dump_store.py' '" + exe_ + "QorFile'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // The output has been read to its end by now, so the script cannot be stuck on a full pipe; zero
  // means it exited without an error.
  ASSERT_EQ(pclose(pipe), 0) << out;
  char expected[256];
  // Each line gives kind, index, name and value size; the information record adds its three times,
  // the length and the block count. 65537 bytes split into 65536 and 1.
  snprintf(expected, sizeof expected,
           "0 1 cfg\\a.xml 65536\n0 2 cfg\\a.xml 1\n1 0 cfg\\a.xml 24 %u %u %u 65537 2\n", status.created,
           status.modified, status.last_open);
  EXPECT_EQ(out, expected);
}

}  // namespace
