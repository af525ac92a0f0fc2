/*
 * Drives cache entries through the process-wide pool: the pool's manager parses request texts,
 * entries made from them are filled by Update with tables built by hand, and GetData cuts an
 * answer for whichever request asks. The tests then read the side effects from the request table,
 * the temporary segment and the captured log. All of them share one pool instance, which the
 * fixture destroys after each test, so an entry pointer is good only inside the test that made it.
 */
#include "feedhub/cache/dm_cache_internal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "feedhub/module/tests/log_capture.h"
#include "feedhub/resptable/nested_resp_table_internal.h"

namespace {

using feedhub::CDMCache;
using feedhub::CDMCachePool;
using feedhub::CNestedRespTable;
using feedhub::ParsedPtr;
using feedhub::Request;
using feedhub::ResponsePtr;

// "k:i;v:i" keyed on k, v = 100 + k, for keys 1..n.
ResponsePtr Rows(int n, int32_t type = 0) {
  auto r = std::make_shared<DSResponse>();
  r->type = type;
  // Set so that a test can see GetData leave the flag off the answers it cuts.
  r->flags = DSR_FLAG_SERVER;
  r->data = table_create("k:i;v:i", n, "kline");
  table_col_setkv_value(r->data, 0, 1, 1);
  table_setkv_string(r->data, "limited", ".");
  for (int i = 0; i < n; ++i) {
    table_set_int(r->data, i, 0, i + 1);
    table_set_int(r->data, i, 1, 101 + i);
  }
  return r;
}

// Lists column 0 in row order. A response without a table gives an empty list, but the response
// pointer itself must not be null.
std::vector<int> Keys(const ResponsePtr& r) {
  std::vector<int> out;
  for (int row = 0; r->data && row < table_rows(r->data); ++row)
    out.push_back(table_get_int(r->data, row, 0));
  return out;
}

class CacheEntries : public ::testing::Test {
 protected:
  // Entries and limits live in the shared pool, so they would carry over into the next test if it
  // stayed.
  void TearDown() override { CDMCachePool::DestroyInstance(); }
  ParsedPtr Parsed(const std::string& text) {
    return pool()->manager().MakeParsedRequst(std::make_shared<Request>(text));
  }
  CDMCachePool* pool() { return CDMCachePool::GetInstance(); }
};

TEST_F(CacheEntries, APeriodComesFromTheRequestOr600) {
  CDMCache* plain = pool()->NewEntryAndAdd(Parsed("/quote/kline?where=obj=A"));
  CDMCache* short_lived = pool()->NewEntryAndAdd(Parsed("/quote/kline?where=obj=B&cache_timeout=30"));
  EXPECT_EQ(plain->period(), 600);
  EXPECT_EQ(short_lived->period(), 30);
  EXPECT_TRUE(plain->permanent());
  EXPECT_EQ(plain->data_state(), CDMCache::kNoData);
  // The link runs both ways: the cache service finds a covering request first and gets from it to
  // the entry through cache().
  EXPECT_EQ(plain->request()->cache(), plain);
  EXPECT_EQ(pool()->manager().table().size(), 2u);
  plain->Destroy();
  EXPECT_EQ(pool()->manager().table().size(), 1u) << "a destroyed entry leaves the request table";
}

TEST_F(CacheEntries, WindowsAreCutAsTheAskingRequestCounts) {
  CDMCache* entry = pool()->NewEntryAndAdd(Parsed("/quote/kline?where=obj=A"));
  ASSERT_TRUE(entry->Update(Rows(30)));
  EXPECT_EQ(entry->data_state(), CDMCache::kHasData);
  // With keys 1 to 30, start=-3 counts from the end and begins at 30 - 3 + 1 = 28. A count of 0
  // takes everything from the start on, so start=-2 gives 29 and 30. A positive start counts from
  // 1, so start=2 with count=2 gives 2 and 3.
  struct Case {
    const char* asked;
    std::vector<int> keys;
  };
  // clang-format off
  const Case cases[] = {
      {"/quote/kline?where=obj=A&start=-3&count=3", {28, 29, 30}},
      {"/quote/kline?where=obj=A&start=-2&count=0", {29, 30}},
      {"/quote/kline?where=obj=A&start=2&count=2",  {2, 3}},
  };
  // clang-format on
  for (const Case& c : cases) {
    ResponsePtr answer = entry->GetData(Parsed(c.asked));
    EXPECT_EQ(Keys(answer), c.keys) << c.asked;
    EXPECT_EQ(answer->flags & DSR_FLAG_SERVER, 0u);
  }
  ResponsePtr none = entry->GetData(Parsed("/quote/kline?where=obj=A&count=-1"));
  EXPECT_EQ(none->data, nullptr) << "a negative count gets an empty answer";
}

TEST_F(CacheEntries, AnExceptionIsKeptAndCopiedButNeverServesAsASubset) {
  CDMCache* failed = pool()->NewEntryAndAdd(Parsed("/quote/kline?where=obj=A"));
  // The negative type makes this an exception, and kind() is then below zero. The entry keeps it
  // for good: the next Update returns false and the row stays.
  ASSERT_TRUE(failed->Update(Rows(1, -1)));
  ASSERT_TRUE(failed->data());
  EXPECT_LT(failed->data()->kind(), 0);
  EXPECT_FALSE(failed->Update(Rows(2))) << "later data does not change it";
  ResponsePtr copy = failed->GetData(Parsed("/quote/kline?where=obj=A"));
  EXPECT_EQ(copy->type, -1);
  EXPECT_EQ(Keys(copy), std::vector<int>({1}));

  CDMCache* merged = pool()->NewEntryAndAdd(Parsed("/quote/kline?where=obj=A,B"));
  // The failed entry holds the very row asked for, so an empty answer shows that the merged entry
  // passed it over.
  CDMCache::LinkAsSubset(failed, merged);
  ResponsePtr through = merged->GetData(Parsed("/quote/kline?where=obj=A"));
  EXPECT_EQ(through->data, nullptr);
}

TEST_F(CacheEntries, ANestedTableIsKeptAsANestedResponseTable) {
  CDMCache* entry = pool()->NewEntryAndAdd(Parsed("/quote/f10?where=obj=A"));
  auto r = std::make_shared<DSResponse>();
  // The column of type t holds tables, which is what sets this response apart from the flat one
  // made by Rows.
  r->data = table_create("code:8c;sub:t", 1, "root");
  table_col_setkv_value(r->data, 0, 1, 1);
  table_set_str(r->data, 0, 0, "A", 1);
  ASSERT_TRUE(entry->Update(r));
  EXPECT_TRUE(dynamic_cast<CNestedRespTable*>(entry->data()->table()));
  CDMCache* flat = pool()->NewEntryAndAdd(Parsed("/quote/kline?where=obj=A"));
  ASSERT_TRUE(flat->Update(Rows(1)));
  EXPECT_FALSE(dynamic_cast<CNestedRespTable*>(flat->data()->table()));
}

TEST_F(CacheEntries, ASubsetAnswersWhatItCoversUntilItsMergedEntryIsDestroyed) {
  CDMCache* a = pool()->NewEntryAndAdd(Parsed("/quote/kline?where=obj=A"));
  ASSERT_TRUE(a->Update(Rows(3)));
  auto waiter = std::make_shared<feedhub::CacheSession>();
  // The entry files its waiting sessions under this number, which is how the session is looked up
  // in the merged entry below.
  waiter->number = 7;
  a->AddWaiting(waiter);
  CDMCache* merged = pool()->NewEntryAndAdd(Parsed("/quote/kline?where=obj=A,B"));
  CDMCache::LinkAsSubset(a, merged);
  EXPECT_EQ(merged->waiting().count(7), 1u) << "the merged entry takes the subset's sessions";
  // The merged entry has had no Update of its own, so these three rows can only come from the
  // subset.
  EXPECT_EQ(Keys(merged->GetData(Parsed("/quote/kline?where=obj=A"))), std::vector<int>({1, 2, 3}));
  EXPECT_EQ(pool()->total_count(), 2u);
  merged->Destroy();
  EXPECT_EQ(pool()->total_count(), 0u) << "the subset goes with the entry that holds it";
  // The session outlives the entry here, so its pointer back has to be cleared or it would dangle.
  EXPECT_EQ(waiter->waiting_entry, nullptr);
  EXPECT_EQ(pool()->manager().table().size(), 0u);
}

TEST_F(CacheEntries, ExpansionsTheServerReportsWidenTheEntrysRequest) {
  CDMCache* entry = pool()->NewEntryAndAdd(Parsed("/quote/snap?where=code=A"));
  auto r = std::make_shared<DSResponse>();
  r->data = table_create("code:s;v:i", 1, "q");
  table_col_setkv_value(r->data, 0, 1, 1);
  table_col_setkv_string(r->data, 0, "cache_expand", "A=B,C");
  table_set_str(r->data, 0, 0, "A", 1);
  ASSERT_TRUE(entry->Update(r));
  const Request& kept = *entry->request()->request();
  ASSERT_EQ(kept.where.size(), 1u);
  // The asked value A stays in front and the expansion follows together with its own key, so A
  // stands twice.
  EXPECT_EQ(kept.where[0].value, "A,A,B,C");
  EXPECT_NE(kept.text.find("code=A,A,B,C"), std::string::npos) << kept.text;
  EXPECT_TRUE(feedhub::IsCoveredBy(Parsed("/quote/snap?where=code=C")->conditions(),
                                   entry->request()->conditions()));
  // Widening changes the conditions the entry is filed by. A size of 1 shows that the entry was
  // neither lost nor filed twice.
  EXPECT_EQ(pool()->manager().table().size(), 1u) << "back in the request table";
}

TEST_F(CacheEntries, ReleasedEntriesAreEvictedByCountAndByBytes) {
  feedhub_test::LogCapture log;
  // The 0 sets no byte limit: two entries of nonzero size stay in the segment below.
  pool()->SetLimits(2, 0);
  std::vector<CDMCache*> entries;
  for (const char* obj : {"A", "B", "C"}) {
    CDMCache* e = pool()->NewEntryAndAdd(Parsed(std::string("/quote/kline?where=obj=") + obj));
    ASSERT_TRUE(e->Update(Rows(2)));
    // New entries are permanent. Only this call puts one under the limits of the temporary
    // segment, so the third release evicts the first entry, and entries[0] must not be used after
    // the loop.
    e->SetPermanent(false);
    EXPECT_GT(e->size(), 0);
    entries.push_back(e);
  }
  EXPECT_EQ(pool()->temporary().index.size(), 2u);
  EXPECT_EQ(pool()->Find(pool()->temporary(), entries[1]->id()), entries[1]);
  EXPECT_EQ(pool()->Find(pool()->temporary(), entries[2]->id()), entries[2]);
  EXPECT_TRUE(log.Has("缓存淘汰(数量达到上限)"));
  EXPECT_TRUE(log.Has("缓存条件:/quote/kline"));
  EXPECT_TRUE(log.Has("缓存池状态(永久/临时/总和/最大). 数量:0/2/2/4294967295"));
  EXPECT_EQ(pool()->manager().table().size(), 2u) << "the evicted entry left the request table";

  // A byte limit below two entries' data keeps only the newest.
  pool()->SetLimits(0, entries[2]->size() + 1);
  CDMCache* d = pool()->NewEntryAndAdd(Parsed("/quote/kline?where=obj=D"));
  ASSERT_TRUE(d->Update(Rows(2)));
  // D holds as many rows as C, so the two together pass a limit of C's size plus 1. B and C both
  // go, and D stays as the newest.
  d->SetPermanent(false);
  EXPECT_EQ(pool()->temporary().index.size(), 1u);
  EXPECT_TRUE(log.Has("缓存淘汰(空间达到上限)"));
}

}  // namespace
