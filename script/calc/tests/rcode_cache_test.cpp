// The compiled-code cache and its entries: lookups, replacement, removal
// while held, the kind check, the shrink of a full cache, and the staleness
// test of file entries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "base/runtime/critical_section.h"
#include "platform/file/file.h"
#include "platform/testing/scratch_folder.h"
#include "platform/win/clock.h"
#include "script/calc/rcode.h"
#include "script/calc/rcode_cache.h"

namespace {

using qor_calculate::IRCode;
using qor_calculate::IRCodeCache;

// Two kinds of the tests' own; a payload is an int that knows when it goes.
constexpr int32_t kMine = 7;
// Neither kind may be 0 or kCodeKindLimit, which are refused, nor 5, which KindsRegisterOnceEach
// expects to find unregistered.
constexpr int32_t kOther = 6;

// Running total of destroyed payloads, set back to 0 before each test. The tests read from it
// exactly when an entry was freed.
std::atomic<int> g_deleted{0};

struct Payload {
  explicit Payload(int v) : value(v) {}
  ~Payload() { ++g_deleted; }
  int value;
};

// The cast back to Payload is needed for the destructor, and so the count, to run. It holds
// because Code gives every entry a Payload.
void DeletePayload(void* p) { delete static_cast<Payload*>(p); }

class CodeCacheTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(qor_calculate::RegisterCodeKind(kMine, &DeletePayload));
    ASSERT_TRUE(qor_calculate::RegisterCodeKind(kOther, &DeletePayload));
  }
  void SetUp() override { g_deleted = 0; }
  // The clock's offset or scale outlives a test, so it is undone here; otherwise stamps in later
  // tests would be shifted or frozen.
  void TearDown() override { qor_platform::ResetClock(qor_platform::ClockKind::kTick); }

  // The new entry starts with no references. Adding it to a cache gives it the first one; an entry
  // that is never added must be freed with AddRef and then Release.
  static IRCode* Code(int value, int32_t kind = kMine, const char* path = nullptr) {
    return new IRCode(kind, new Payload(value), path);
  }
  static int ValueOf(IRCode* code) { return static_cast<Payload*>(code->payload())->value; }
  // The value under key through the locked Find, or -1.
  static int Found(IRCodeCache& cache, const std::string& key) {
    // Find adds no reference, so the lock is held until the value has been read. The lookup also
    // counts as a hit and so adds to the entry's use count.
    qor_base::AutoLock hold(cache.Lock());
    IRCode* code = cache.Find(key);
    return code ? ValueOf(code) : -1;
  }
};

TEST_F(CodeCacheTest, KindsRegisterOnceEach) {
  EXPECT_TRUE(qor_calculate::RegisterCodeKind(kMine, &DeletePayload)) << "the same deleter again";
  // The kind keeps its first deleter: the same function may be registered again, a different one
  // is refused.
  EXPECT_FALSE(qor_calculate::RegisterCodeKind(kMine, [](void*) {}))
      << "another deleter for a taken kind";
  EXPECT_FALSE(qor_calculate::RegisterCodeKind(0, &DeletePayload));
  EXPECT_FALSE(qor_calculate::RegisterCodeKind(qor_calculate::kCodeKindLimit, &DeletePayload));
  EXPECT_FALSE(qor_calculate::RegisterCodeKind(5, nullptr));
  EXPECT_TRUE(qor_calculate::IsCodeKindRegistered(kMine));
  // The refused null deleter above must not have taken the kind.
  EXPECT_FALSE(qor_calculate::IsCodeKindRegistered(5));
}

TEST_F(CodeCacheTest, FindAddReplaceRemove) {
  IRCodeCache cache;
  // Each step, then what the cache answers for "B:a" and "B:b" and how many
  // payloads have gone so far.
  struct Step {
    const char* what;
    std::function<void()> act;
    int a, b;
    int deleted;
  };
  // The steps build on each other, so their order matters, and deleted is a running total:
  // replacing a frees its first payload (1), removing b frees the second (2), and clearing frees
  // the replacement (3).
  const std::vector<Step> steps = {
      {"empty", [] {}, -1, -1, 0},
      {"add a", [&] { cache.Add("B:a", Code(1)); }, 1, -1, 0},
      {"add b", [&] { cache.Add("B:b", Code(2)); }, 1, 2, 0},
      {"replace a", [&] { cache.Add("B:a", Code(3)); }, 3, 2, 1},
      {"remove b",
       [&] {
         // Remove, like Find, is called with the cache's lock held by the caller, while Add, Clear
         // and FindReferenced are called without it.
         qor_base::AutoLock hold(cache.Lock());
         EXPECT_TRUE(cache.Remove("B:b"));
       },
       3, -1, 2},
      {"remove b again",
       [&] {
         qor_base::AutoLock hold(cache.Lock());
         EXPECT_FALSE(cache.Remove("B:b"));
       },
       3, -1, 2},
      {"a null code", [&] { EXPECT_FALSE(cache.Add("B:b", nullptr)); }, 3, -1, 2},
      {"clear", [&] { cache.Clear(); }, -1, -1, 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(Found(cache, "B:a"), step.a);
    EXPECT_EQ(Found(cache, "B:b"), step.b);
    EXPECT_EQ(g_deleted.load(), step.deleted);
  }
}

TEST_F(CodeCacheTest, OnlyAnEntryOfTheCallersKindIsAHitAndItComesReferenced) {
  IRCodeCache cache;
  IRCode* formula = Code(1, kOther);
  cache.Add("B:MA(C,5)", formula);
  EXPECT_EQ(cache.FindReferenced("B:MA(C,5)", kMine), nullptr) << "another kind under the same key";
  EXPECT_EQ(cache.Hits("B:MA(C,5)"), 0) << "a miss is not counted";
  EXPECT_EQ(cache.FindReferenced("B:nothing", kOther), nullptr);

  IRCode* hit = cache.FindReferenced("B:MA(C,5)", kOther);
  ASSERT_EQ(hit, formula);
  // Add took one reference and FindReferenced took another for the caller, who must give it back
  // with Release.
  EXPECT_EQ(hit->references(), 2) << "the cache's and the caller's";
  EXPECT_EQ(cache.Hits("B:MA(C,5)"), 1);
  {
    qor_base::AutoLock hold(cache.Lock());
    EXPECT_EQ(cache.Find("B:MA(C,5)"), formula) << "Find ignores the kind";
  }
  EXPECT_EQ(cache.Hits("B:MA(C,5)"), 2);
  // Replaced while held: the holder's entry lives on, then goes with its Release.
  cache.Add("B:MA(C,5)", Code(2, kOther));
  // Replacing the entry drops only the cache's reference, from 2 to 1, so the old payload is still
  // there.
  EXPECT_EQ(g_deleted.load(), 0);
  EXPECT_EQ(ValueOf(hit), 1);
  // Release returns the references left; reaching 0 deletes the entry together with its payload.
  EXPECT_EQ(hit->Release(), 0);
  EXPECT_EQ(g_deleted.load(), 1);
}

TEST_F(CodeCacheTest, AnEntryRemovedWhileHeldLivesUntilItsHoldersRelease) {
  IRCodeCache cache;
  cache.Add("F:/x.txt", Code(5));
  IRCode* held = cache.FindReferenced("F:/x.txt", kMine);
  ASSERT_NE(held, nullptr);
  {
    qor_base::AutoLock hold(cache.Lock());
    EXPECT_TRUE(cache.Remove("F:/x.txt"));
  }
  // The entry is already out of the cache, so clearing must not take a second reference from it;
  // the holder's is the only one left.
  cache.Clear();
  EXPECT_EQ(g_deleted.load(), 0);
  EXPECT_EQ(ValueOf(held), 5) << "ASan reports a use after free here if it went";
  held->Release();
  EXPECT_EQ(g_deleted.load(), 1);
  // An entry never added is freed by AddRef then Release.
  IRCode* lone = Code(6);
  EXPECT_EQ(lone->AddRef(), 1);
  EXPECT_EQ(lone->Release(), 0);
  EXPECT_EQ(g_deleted.load(), 2);
}

std::string Key(int i) { return "B:" + std::to_string(i); }

TEST_F(CodeCacheTest, AFullCacheShrinksToItsMostRecentThreeQuarters) {
  IRCodeCache cache;
  // Fills the cache to its capacity in 32 groups of eight, each with a later stamp than the one
  // before.
  for (int i = 0; i < 256; ++i) {
    cache.Add(Key(i), Code(i));
    // A new millisecond every eight entries, so stamps differ between groups.
    if (i % 8 == 7) qor_platform::OffsetClock(qor_platform::ClockKind::kTick, 1);
  }
  EXPECT_EQ(cache.Size(), 256u);
  // A hit stamps the oldest eight anew.
  for (int i = 0; i < 8; ++i) {
    IRCode* code = cache.FindReferenced(Key(i), kMine);
    ASSERT_NE(code, nullptr);
    code->Release();
  }
  // Gives the new entry a later stamp than the eight just found again.
  qor_platform::OffsetClock(qor_platform::ClockKind::kTick, 1);
  cache.Add("B:new", Code(1000));
  // The Add that finds the cache full first cuts it to 192 entries and then inserts its own, which
  // makes 193.
  EXPECT_EQ(cache.Size(), IRCodeCache::kShrunkTo + 1);
  // The 64 that go are keys 8 to 71, the eight oldest groups once keys 0 to 7 have fresh stamps.
  // Those 8 and the 184 from 72 to 255 make up the 192 kept.
  EXPECT_EQ(g_deleted.load(), 256 - 192);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Found(cache, Key(i)), i) << "found recently: kept";
  for (int i = 8; i < 72; ++i) EXPECT_EQ(Found(cache, Key(i)), -1) << "the least recent went: " << i;
  for (int i = 72; i < 256; ++i) EXPECT_EQ(Found(cache, Key(i)), i) << "recent: kept";
  EXPECT_EQ(Found(cache, "B:new"), 1000);
  // Replacing a key of a full cache shrinks nothing.
  while (cache.Size() < IRCodeCache::kCapacity)
    cache.Add("B:fill" + std::to_string(cache.Size()), Code(0));
  // Starts the count again, so that the replacement below shows up as exactly one freed payload,
  // the old one under that key.
  g_deleted = 0;
  cache.Add("B:new", Code(1001));
  EXPECT_EQ(cache.Size(), IRCodeCache::kCapacity);
  EXPECT_EQ(g_deleted.load(), 1);
}

TEST_F(CodeCacheTest, AmongEqualStampsTheMostUsedStay) {
  IRCodeCache cache;
  qor_platform::ScaleClock(qor_platform::ClockKind::kTick, 0);  // one stamp for all
  for (int i = 0; i < 256; ++i) cache.Add(Key(i), Code(i));
  // Finds the entry once, which raises its use count, and returns the reference at once so that
  // the cache's is again the only one.
  auto hit = [&](int i) {
    IRCode* code = cache.FindReferenced(Key(i), kMine);
    ASSERT_NE(code, nullptr);
    code->Release();
  };
  // 0 to 95 twice; then every other once, later: uses decide before recency.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 96; ++i) hit(i);
  // Found once each, in rising order. Of the 192 places, 96 go to the keys found twice; the other
  // 96 go to the latest found of these, 160 to 255, so 96 to 159 are dropped although all stamps
  // are equal.
  for (int i = 96; i < 256; ++i) hit(i);
  cache.Add("B:new", Code(1000));
  EXPECT_EQ(cache.Size(), 193u);
  for (int i = 0; i < 96; ++i) EXPECT_EQ(Found(cache, Key(i)), i) << "used most: kept";
  for (int i = 96; i < 160; ++i) EXPECT_EQ(Found(cache, Key(i)), -1) << "used less, found earlier: " << i;
  for (int i = 160; i < 256; ++i) EXPECT_EQ(Found(cache, Key(i)), i) << "used less, found latest: kept";
}

// Sets a file's last-write time, seconds and nanoseconds since 1970.
void SetWriteTime(const std::string& path, time_t seconds, long nanoseconds) {
  // utimensat takes the access time first and the modification time second; both get the same
  // value.
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(CodeCacheTest, AFileEntryIsModifiedWhenItsLastWriteTimeChangesOrCannotBeRead) {
  qor_test::ScratchFolder folder("rcode");
  const std::string file = folder / "script.txt";
  folder.Write("script.txt", "x := 1;");
  const time_t base = 1700000000;
  // Must come before the entries are made, because an entry with a path and no time given reads
  // the file's time in its constructor. The 0.1 s part leaves room to move the time within the
  // same second.
  SetWriteTime(file, base, 100000000);

  IRCode* from_text = Code(0);
  IRCode* from_file = Code(1, kMine, file.c_str());
  // A path whose parent is a file: its attributes cannot be read.
  IRCode* unreadable = Code(2, kMine, (file + "/inner.txt").c_str());
  EXPECT_EQ(from_text->path(), "");
  EXPECT_EQ(from_text->last_write(), 0u);
  EXPECT_EQ(from_file->last_write(), qor_platform::FileTimeFromUnix(base, 100000000));
  // 0 stands for no time stored, and IsModified then has nothing to compare with.
  EXPECT_EQ(unreadable->last_write(), 0u);

  struct Case {
    const char* what;
    std::function<void()> change;
    bool modified;
  };
  // The changes are applied one after another to the same file, and each is compared with the time
  // stored at the start, since IsModified does not update it. That is why going back to 0.1 s
  // counts as unmodified again. The last case has a directory entry at the path, but following it
  // fails, which counts as modified.
  const std::vector<Case> cases = {
      {"unchanged", [] {}, false},
      {"touched 0.3 s later, within the same second", [&] { SetWriteTime(file, base, 400000000); }, true},
      {"back to the stored time", [&] { SetWriteTime(file, base, 100000000); }, false},
      {"one 100 ns step later", [&] { SetWriteTime(file, base, 100000100); }, true},
      {"deleted", [&] { ASSERT_EQ(unlink(file.c_str()), 0); }, true},
      {"a link to nothing in its place",
       [&] { ASSERT_EQ(symlink((folder / "gone").c_str(), file.c_str()), 0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(from_file->IsModified(), c.modified);
    EXPECT_FALSE(from_text->IsModified()) << "no path: never modified";
    EXPECT_FALSE(unreadable->IsModified()) << "no time stored: never modified";
  }
  // These entries were never in a cache and have no references, so AddRef must come before the
  // Release that frees them.
  for (IRCode* code : {from_text, from_file, unreadable}) {
    code->AddRef();
    code->Release();
  }
  EXPECT_EQ(g_deleted.load(), 3);
}

TEST_F(CodeCacheTest, ATimeReadBeforeTheSourceSeesAChangeMadeWhileItCompiled) {
  qor_test::ScratchFolder folder("rcode");
  const std::string file = folder / "f.txt";
  folder.Write("f.txt", "old");
  SetWriteTime(file, 1700000000, 0);
  const uint64_t before = IRCode::QueryLastWrite(file);
  SetWriteTime(file, 1700000000, 500000000);  // changed while "compiling"
  // The fourth argument is stored in place of a time read now. Read here, the time would already
  // be the changed one, half a second later, and the entry with the old code would pass as
  // current.
  IRCode* code = new IRCode(kMine, new Payload(0), file.c_str(), before);
  EXPECT_TRUE(code->IsModified());
  code->AddRef();
  code->Release();
  EXPECT_EQ(IRCode::QueryLastWrite(""), 0u);
}

}  // namespace
