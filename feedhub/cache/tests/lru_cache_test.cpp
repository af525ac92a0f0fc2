/*
 * Checks the LRU pool by itself, with entries that carry only a name and a made-up size. Pool
 * notes the eviction call and Entry notes its own destruction in one journal, so a test can
 * compare the exact order of the two. Inserted entries belong to the pool, which deletes them on
 * eviction, on Clear or when it is destroyed. Deleting still writes to the journal, so the tests
 * declare the journal before the pool.
 */
#include "feedhub/cache/lru_cache_internal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using feedhub::CLruCache;
using feedhub::CLruCachePool;
using feedhub::LruSegment;

// What happened to entries, in order: "evict <name>" and "gone <name>".
using Journal = std::vector<std::string>;

// Size and segment are set in the constructor because the pool goes by them when the entry is
// inserted. The journal is borrowed and must outlive the entry.
class Entry : public CLruCache {
 public:
  Entry(std::string name, int32_t size, Journal* journal, bool permanent = false)
      : name_(std::move(name)), journal_(journal) {
    set_size(size);
    set_permanent(permanent);
  }
  ~Entry() override { journal_->push_back("gone " + name_); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  Journal* journal_;
};

class Pool : public CLruCachePool {
 public:
  explicit Pool(Journal* journal) : journal_(journal) {}
  // Clearing here empties the pool while the derived object is still whole; a virtual call from
  // the base destructor would no longer reach OnEvict below.
  ~Pool() override { Clear(); }
  // The entry is still alive during this call, so its name can be read. The cast holds because the
  // tests put only Entry objects into a Pool.
  void OnEvict(CLruCache* entry) override {
    journal_->push_back("evict " + static_cast<Entry*>(entry)->name());
  }

 private:
  Journal* journal_;
};

// Names from newest to oldest.
std::vector<std::string> Order(const LruSegment& segment) {
  // Walks the list from both ends and compares the results, so a link mended in one direction only
  // is caught. The size check catches an entry that is in the list but not in the index, or the
  // other way round.
  std::vector<std::string> names;
  for (CLruCache* e = segment.newest; e; e = e->older()) names.push_back(static_cast<Entry*>(e)->name());
  std::vector<std::string> back;
  for (CLruCache* e = segment.oldest; e; e = e->newer())
    back.insert(back.begin(), static_cast<Entry*>(e)->name());
  EXPECT_EQ(names, back);
  EXPECT_EQ(names.size(), segment.index.size());
  return names;
}

TEST(LruPool, ACountLimitEvictsTheOldestAfterTellingTheOwner) {
  Journal journal;
  Pool pool(&journal);
  pool.temporary().max_count = 2;
  pool.Insert(new Entry("a", 1, &journal));
  pool.Insert(new Entry("b", 1, &journal));
  // The third entry makes 3 against a limit of 2, so one goes, and a is the oldest.
  pool.Insert(new Entry("c", 1, &journal));
  EXPECT_EQ(journal, (Journal{"evict a", "gone a"}));
  EXPECT_EQ(Order(pool.temporary()), (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(pool.total_count(), 2u);
  EXPECT_EQ(pool.total_bytes(), 2u);
}

TEST(LruPool, AnOversizeEntryStaysUntilTheNextInsert) {
  Journal journal;
  Pool pool(&journal);
  pool.temporary().max_bytes = 100;
  // 150 is over the limit of 100, yet an insert does not evict the entry it has just put in.
  pool.Insert(new Entry("big", 150, &journal));
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(pool.temporary().bytes, 150u);
  // Now 150 + 10 = 160 is over 100, and big is the older of the two. Without it 10 bytes remain,
  // so trimming stops.
  pool.Insert(new Entry("small", 10, &journal));
  EXPECT_EQ(journal, (Journal{"evict big", "gone big"}));
  EXPECT_EQ(Order(pool.temporary()), (std::vector<std::string>{"small"}));
}

TEST(LruPool, TouchMovesAnEntryToTheNewestEnd) {
  Journal journal;
  Pool pool(&journal);
  auto* a = new Entry("a", 1, &journal);
  pool.Insert(a);
  pool.Insert(new Entry("b", 1, &journal));
  pool.Insert(new Entry("c", 1, &journal));
  EXPECT_TRUE(pool.Touch(a));
  EXPECT_EQ(Order(pool.temporary()), (std::vector<std::string>{"a", "c", "b"}));
  pool.temporary().max_count = 3;
  // The touch left b as the oldest, so b goes although a was inserted before it.
  pool.Insert(new Entry("d", 1, &journal));
  EXPECT_EQ(journal, (Journal{"evict b", "gone b"}));
  // Null, or an entry outside its segment, changes nothing.
  EXPECT_FALSE(pool.Touch(nullptr));
  // A local object is fine here because the pool refuses it and so never deletes it.
  Entry outside("outside", 1, &journal);
  EXPECT_FALSE(pool.Touch(&outside));
  EXPECT_EQ(Order(pool.temporary()), (std::vector<std::string>{"d", "a", "c"}));
  // Inserting an entry that is in already moves it, and never links it twice.
  pool.Insert(a);
  // From d, a, c the entry a moves to the front. The count stays at 3, within the limit, so
  // nothing is evicted.
  EXPECT_EQ(Order(pool.temporary()), (std::vector<std::string>{"a", "d", "c"}));
  EXPECT_EQ(pool.total_count(), 3u);
}

// A touch relinks the list in place: from the middle, from the newest end,
// with the index, count and bytes unchanged; and it trims as an insert does.
TEST(LruPool, TouchRelinksInPlaceAndTrims) {
  Journal journal;
  Pool pool(&journal);
  auto* a = new Entry("a", 1, &journal);
  auto* b = new Entry("b", 2, &journal);
  auto* c = new Entry("c", 3, &journal);
  for (Entry* e : {a, b, c}) pool.Insert(e);
  EXPECT_TRUE(pool.Touch(b));
  EXPECT_EQ(Order(pool.temporary()), (std::vector<std::string>{"b", "c", "a"}));
  // b is the newest already, so the order must stay as it is.
  EXPECT_TRUE(pool.Touch(b));
  EXPECT_EQ(Order(pool.temporary()), (std::vector<std::string>{"b", "c", "a"}));
  // a leaves the oldest end, so the segment's oldest pointer has to step to a's newer neighbour,
  // c.
  EXPECT_TRUE(pool.Touch(a));
  EXPECT_EQ(Order(pool.temporary()), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(pool.temporary().oldest, c);
  EXPECT_EQ(pool.temporary().index.size(), 3u);
  EXPECT_EQ(pool.temporary().bytes, 6u);
  EXPECT_EQ(pool.total_count(), 3u);
  // A lowered limit evicts nothing by itself, but the next touch trims.
  pool.temporary().max_count = 2;
  EXPECT_TRUE(journal.empty());
  // a is already the newest, yet the touch still trims: 3 entries against a limit of 2 cost c its
  // place.
  EXPECT_TRUE(pool.Touch(a));
  EXPECT_EQ(journal, (Journal{"evict c", "gone c"}));
  EXPECT_EQ(Order(pool.temporary()), (std::vector<std::string>{"a", "b"}));
}

TEST(LruPool, LimitsAreUnsigned) {
  Journal journal;
  Pool pool(&journal);
  // All bits set: no limit, even for sizes that pass 31 bits together.
  pool.Insert(new Entry("a", 0x7FFFFFFF, &journal));
  pool.Insert(new Entry("b", 0x7FFFFFFF, &journal));
  EXPECT_TRUE(journal.empty());
  // Twice 0x7FFFFFFF is 0xFFFFFFFE, one below all bits set. Read as a signed number it would be
  // negative.
  EXPECT_EQ(pool.temporary().bytes, 0xFFFFFFFEu);
  pool.Clear();
  // Clear has noted both entries as gone, so the journal starts afresh for the second half.
  journal.clear();
  // A limit above 2^31 compares as the unsigned number it is.
  pool.temporary().max_bytes = 0x80000000u;
  pool.Insert(new Entry("a", 0x7FFFFFFF, &journal));
  EXPECT_TRUE(journal.empty());
  pool.Insert(new Entry("b", 0x7FFFFFFF, &journal));
  EXPECT_EQ(journal, (Journal{"evict a", "gone a"}));
}

TEST(LruPool, SegmentsAreIndependent) {
  Journal journal;
  Pool pool(&journal);
  pool.permanent().max_count = 1;
  pool.temporary().max_count = 1;
  pool.Insert(new Entry("p1", 1, &journal, true));
  pool.Insert(new Entry("t1", 1, &journal));
  pool.Insert(new Entry("t2", 1, &journal));
  EXPECT_EQ(journal, (Journal{"evict t1", "gone t1"}));
  EXPECT_EQ(Order(pool.permanent()), (std::vector<std::string>{"p1"}));
  // Moving an entry: out, change, in.
  auto* moving = static_cast<Entry*>(pool.temporary().newest);
  // Remove hands the entry back without deleting it. Its size and segment change only while it is
  // out, so the bytes taken off one segment are the ones that were added to it.
  pool.Remove(moving);
  moving->set_permanent(true);
  moving->set_size(5);
  pool.Insert(moving);
  // The permanent segment has a limit of 1 as well, so the arriving t2 pushes out p1.
  EXPECT_EQ(journal, (Journal{"evict t1", "gone t1", "evict p1", "gone p1"}));
  EXPECT_EQ(Order(pool.permanent()), (std::vector<std::string>{"t2"}));
  EXPECT_TRUE(pool.temporary().index.empty());
  EXPECT_EQ(pool.total_count(), 1u);
  EXPECT_EQ(pool.total_bytes(), 5u);
}

TEST(LruPool, ClearDestroysEverythingWithoutTellingTheOwner) {
  Journal journal;
  Pool pool(&journal);
  pool.temporary().max_count = 10;
  pool.Insert(new Entry("x", 3, &journal));
  pool.Insert(new Entry("y", 4, &journal, true));
  pool.Insert(new Entry("z", 5, &journal));
  // Clear deletes without the eviction call, so the journal has "gone" lines and no "evict" lines.
  // The ids rise as entries are made, which puts x before z, while y comes first for being
  // permanent.
  EXPECT_TRUE(pool.Clear());
  // The permanent segment first, each in the order of the ids.
  EXPECT_EQ(journal, (Journal{"gone y", "gone x", "gone z"}));
  EXPECT_EQ(pool.total_count(), 0u);
  EXPECT_EQ(pool.total_bytes(), 0u);
  EXPECT_EQ(pool.temporary().newest, nullptr);
  EXPECT_EQ(pool.temporary().max_count, 10u);  // the limits stay
}

TEST(LruPool, EntriesTakeIdsFromOneCounter) {
  CLruCachePool pool;
  CLruCache* a = pool.CreateEntry();
  CLruCache* b = pool.CreateEntry();
  ASSERT_NE(a, nullptr);
  EXPECT_GT(b->id(), a->id());
  // This call takes its number from the same counter as the entries do.
  int32_t next = feedhub::NextCacheEntryId();
  EXPECT_GT(next, b->id());
  EXPECT_FALSE(a->permanent());
  EXPECT_EQ(a->size(), 0);
  pool.Insert(a);
  pool.Insert(b);
  EXPECT_EQ(pool.Find(pool.temporary(), a->id()), a);
  // Find looks only in the segment it is given, so a temporary entry is not found among the
  // permanent ones.
  EXPECT_EQ(pool.Find(pool.permanent(), a->id()), nullptr);
}  // the pool destroys what it holds

}  // namespace
