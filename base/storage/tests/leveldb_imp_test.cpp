// The leveldb wrapper: opening with a size limit and a repair, the batch and
// its limit, and what is seen before a commit.
#include "base/storage/leveldb_imp.h"

#include <gtest/gtest.h>

#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "base/fs/dir_helper.h"
#include "base/log/appender.h"
#include "base/log/qor_log.h"
#include "base/storage/file_key_internal.h"
#include "platform/file/dir_list.h"
#include "platform/testing/scratch_test.h"

namespace {

using qor_base::CLevelDbImp;

// Lines of the default logger, where the wrapper writes without a logger of its own.
std::mutex g_lock;
// Guarded by g_lock. The appender stays attached for the whole process, so the lines live outside
// the fixture, which empties them for each test.
std::vector<std::string> g_lines;

void Take(const qor_base::LogRespond* r, void*) {
  if (r->kind != 1) return;
  std::string line = static_cast<const char*>(r->text);
  std::lock_guard<std::mutex> hold(g_lock);
  // Drops the first 20 characters and the last 2, so a line of 30 keeps the 8 from offset 20 on.
  // The size check keeps the unsigned subtraction from wrapping on shorter lines, which are kept
  // whole.
  g_lines.push_back(line.size() >= 22 ? line.substr(20, line.size() - 22) : line);
}

class LevelDbTest : public qor_test::ScratchTest {
 protected:
  LevelDbTest() : db_path_(dir_ + "/db\\") {
    // Attached once per process: a second appender would collect each line twice.
    static bool attached = false;
    if (!attached)
      qor_base::QorLog::GetInstance()
          ->GetCategoryIns("leveldb_test")
          ->AttachAppender(qor_base::CallAppender::CreateAppender("leveldb_test", &Take, nullptr));
    attached = true;
    std::lock_guard<std::mutex> hold(g_lock);
    g_lines.clear();
  }
  static bool Logged(const std::string& line) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (const std::string& l : g_lines)
      if (l == line) return true;
    return false;
  }
  static std::string Get(CLevelDbImp& db, const std::string& key) {
    std::string value;
    return db.get(key, &value) ? value : "<none>";
  }

  const std::string db_path_;
};

TEST_F(LevelDbTest, AnEmptyPathIsRefusedAndASecondOpenKeepsTheFirst) {
  CLevelDbImp db;
  EXPECT_FALSE(db.open(""));
  EXPECT_TRUE(Logged(" 错误 - 数据库不能为空, 请设置库路径！"));
  EXPECT_FALSE(db.isOpen());
  EXPECT_FALSE(db.put("k", "v", false));
  EXPECT_FALSE(db.put("k", "v", true));
  EXPECT_FALSE(db.commit());
  EXPECT_FALSE(db.getIterator(true));
  ASSERT_TRUE(db.open(db_path_));
  EXPECT_TRUE(Logged(" 信息 - 打开LEVELDB数据库<" + db_path_ + ">;"));
  // True because a database is open already; the new path is ignored and no folder is made for it.
  EXPECT_TRUE(db.open(dir_ + "/other"));
  EXPECT_FALSE(Exists("other"));
  EXPECT_TRUE(db.put("k", "v", false));
  db.close();
  EXPECT_FALSE(db.isOpen());
  ASSERT_TRUE(db.open(db_path_));
  EXPECT_EQ(Get(db, "k"), "v");
}

TEST_F(LevelDbTest, AFolderPastTheSizeLimitIsDestroyedAndMadeAnew) {
  {
    CLevelDbImp db;
    ASSERT_TRUE(db.open(db_path_));
    ASSERT_TRUE(db.put("old", "data", false));
  }
  // 3 MB beside the database's own few hundred bytes.
  Write("db/filler.bin", std::string(3 << 20, 'f'));
  // Leftovers in the side folder must be cleared before the database is moved there.
  Write("db_Temp/stale.txt", "an earlier side folder");

  CLevelDbImp db;
  // The limit is checked while opening, so it is set before; 3 MB against 1 MB triggers the
  // removal.
  db.setDbMaxSize(1 << 20);
  ASSERT_TRUE(db.open(db_path_));
  EXPECT_TRUE(Logged(" 信息 - 数据库<" + db_path_ + ">当前大小为<3.00>MB;"));
  EXPECT_TRUE(Logged(" 信息 - 数据库<" + db_path_ + ">超过设置大小<1>MB后销毁成功!"));
  EXPECT_EQ(Get(db, "old"), "<none>");
  // LevelDB's destroy deletes only files it knows as its own, so the filler remains in the side
  // folder and shows where the database went.
  EXPECT_TRUE(Exists("db_Temp/filler.bin")) << "moved aside before it was destroyed";
  EXPECT_FALSE(Exists("db_Temp/stale.txt"));
  EXPECT_FALSE(Exists("db/filler.bin"));
  ASSERT_TRUE(db.put("new", "1", false));
  db.close();

  CLevelDbImp under;
  under.setDbMaxSize(1 << 20);
  ASSERT_TRUE(under.open(db_path_));
  EXPECT_EQ(Get(under, "new"), "1") << "a database under the limit stays";
}

TEST_F(LevelDbTest, TheBatchIsWrittenAtItsLimitOrOnCommit) {
  CLevelDbImp db;
  ASSERT_TRUE(db.open(db_path_));
  // "a" and "b" wait; "c" is the third operation and sends all three to the database.
  db.setBatchNum(3);
  EXPECT_TRUE(db.put("a", "1", true));
  EXPECT_TRUE(db.put("b", "2", true));
  EXPECT_EQ(Get(db, "a"), "<none>") << "batched, not yet written";
  EXPECT_TRUE(db.put("c", "3", true));
  EXPECT_EQ(Get(db, "a"), "1");
  EXPECT_EQ(Get(db, "b"), "2");
  EXPECT_EQ(Get(db, "c"), "3");

  // The count starts again after a write, so this deletion waits for the commit.
  EXPECT_TRUE(db.del("a", true));
  EXPECT_EQ(Get(db, "a"), "1");
  EXPECT_TRUE(db.commit());
  EXPECT_EQ(Get(db, "a"), "<none>");
  EXPECT_TRUE(db.commit()) << "nothing pending, open";

  leveldb::WriteBatch batch;
  batch.Put("x", "9");
  batch.Delete("b");
  // Stays in the wrapper's own batch while write() sends the other one directly; get reads the
  // database, not what is pending.
  EXPECT_TRUE(db.put("pending", "p", true));
  EXPECT_TRUE(db.write(&batch));
  EXPECT_EQ(Get(db, "x"), "9");
  EXPECT_EQ(Get(db, "b"), "<none>");
  EXPECT_EQ(Get(db, "pending"), "<none>") << "a batch of its own leaves the wrapper's alone";
  db.close();
  ASSERT_TRUE(db.open(db_path_));
  EXPECT_EQ(Get(db, "pending"), "p") << "closing commits";
}

// A database that does not open is repaired under its own comparator, so it
// opens again afterwards with everything it held.
TEST_F(LevelDbTest, ARepairKeepsTheComparator) {
  const std::string key = qor_base::MakeFileKey(1, 0, "cfg\\a.xml");
  {
    CLevelDbImp db;
    db.setComparator(FileKeyComparator::Instance());
    ASSERT_TRUE(db.open(db_path_));
    ASSERT_TRUE(db.put(key, "record", false));
  }
  std::vector<qor_platform::DirEntry> entries;
  ASSERT_TRUE(qor_platform::ListDirectory(dir_ + "/db", "MANIFEST-*", &entries));
  ASSERT_EQ(entries.size(), 1u);
  // LevelDB needs its manifest to open, so overwriting the only one makes the open fail and leads
  // to the repair.
  Write("db/" + entries[0].name, "not a manifest");

  // Round 0 repairs. Round 1 must open without a repair, which it could not if the repair had
  // recorded another comparator.
  for (int round = 0; round < 2; ++round) {
    {
      std::lock_guard<std::mutex> hold(g_lock);
      g_lines.clear();
    }
    CLevelDbImp db;
    db.setComparator(FileKeyComparator::Instance());
    ASSERT_TRUE(db.open(db_path_)) << round;
    EXPECT_EQ(Logged(" 信息 - 修复数据库\"" + db_path_ + "\";"), round == 0) << round;
    EXPECT_EQ(Get(db, key), "record") << round;
  }
}

TEST_F(LevelDbTest, AFailedOpenIsReported) {
  Write("file", "a file where the folder should be");
  CLevelDbImp db;
  EXPECT_FALSE(db.open(dir_ + "/file"));
  bool reported = false;
  // Taken only after the open, whose log lines pass through Take and need the same lock.
  std::lock_guard<std::mutex> hold(g_lock);
  // Only the start is compared, as the reason that follows is LevelDB's own text.
  for (const std::string& l : g_lines)
    reported |= l.rfind(" 错误 - 数据库\"" + dir_ + "/file\"打开失败, 原因：", 0) == 0;
  EXPECT_TRUE(reported);
}

TEST_F(LevelDbTest, IteratorsAndCompaction) {
  CLevelDbImp db;
  db.setReadCacheSize(1 << 20);
  db.setWriteCacheSize(1 << 20);
  db.setMaxOpenFiles(64);
  ASSERT_TRUE(db.open(db_path_));
  std::mt19937 rng(5);
  // Keys run from k1000 to k1499, all different, so the iterator has to count exactly 500 after
  // the compaction.
  for (int i = 0; i < 500; ++i)
    ASSERT_TRUE(db.put("k" + std::to_string(1000 + i), std::string(rng() % 3000, 'v'), false));
  // Two null bounds mean the whole key range.
  db.CompactRange(nullptr, nullptr);
  auto it = db.getIterator(false);
  int n = 0;
  for (it->SeekToFirst(); it->Valid(); it->Next()) ++n;
  EXPECT_EQ(n, 500);
  // LevelDB requires iterators to be released before their database closes.
  it.reset();
  db.close();
  EXPECT_TRUE(CLevelDbImp::destory(db_path_));
  EXPECT_FALSE(Exists("db"));
}

}  // namespace
