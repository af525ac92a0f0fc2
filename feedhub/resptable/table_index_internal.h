// The indexes of a response table over its key column. Keys are signed
// 64-bit numbers in all of them; one thread (the kernel command thread) uses
// an index.
//
// CUniqueIndex<K, V>: an ordered map with unique keys; the text index (the
// text key of a key cell to its row) and the expansion index (a text key to
// the text keys that stand for it).
//
// CPodIndex<K, V>: a sorted array of packed {key, value} records, the number
// index (a number key to its row). The records always stand in ascending key
// order; equal keys stand next to each other. A key range costs two binary
// searches and a range of records is copied in one block. The array grows by
// doubling, so appending records one at a time stays linear.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <new>
#include <vector>

namespace feedhub {

template <typename K, typename V>
class CUniqueIndex {
 public:
  virtual ~CUniqueIndex() = default;

  // The value of the key, or null.
  V* Find(const K& key) {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  const V* Find(const K& key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  // The value of the key, entered with a default value when absent.
  V& Enter(const K& key) { return map_[key]; }
  size_t size() const { return map_.size(); }
  void Clear() { map_.clear(); }

 private:
  std::map<K, V> map_;
};

using TextKeyIndex = CUniqueIndex<int64_t, int>;
using ExpansionIndex = CUniqueIndex<int64_t, std::list<int64_t>>;

#pragma pack(push, 1)
template <typename K, typename V>
struct PodRecord {
  K key;
  V value;
};
#pragma pack(pop)

template <typename K, typename V>
class CPodIndex {
 public:
  using Record = PodRecord<K, V>;

  CPodIndex() = default;
  virtual ~CPodIndex() { Clear(); }
  CPodIndex(const CPodIndex&) = delete;
  CPodIndex& operator=(const CPodIndex&) = delete;

  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }
  const Record& at(int32_t pos) const { return records_[pos]; }

  // A position holding the key within lo..hi, or -1; lo ends at the
  // insertion point.
  int32_t Search(K key, int32_t& lo, int32_t& hi) const {
    while (lo <= hi) {
      int32_t mid = lo + (hi - lo) / 2;
      K k = records_[mid].key;
      if (k >= key) {
        if (k <= key) return mid;
        hi = mid - 1;
      } else {
        lo = mid + 1;
      }
    }
    return -1;
  }

  // The first and last positions of the key (after = last + 1): true. False
  // when it is absent, with after at its insertion point.
  bool EqualRange(K key, int32_t& first, int32_t& last, int32_t& after) const {
    const Record* begin = records_;
    const Record* end = records_ + count_;
    const Record* low = std::partition_point(begin, end, [key](const Record& r) { return r.key < key; });
    const Record* high = std::partition_point(low, end, [key](const Record& r) { return r.key <= key; });
    if (low == high) {
      after = static_cast<int32_t>(low - begin);
      return false;
    }
    first = static_cast<int32_t>(low - begin);
    last = static_cast<int32_t>(high - begin) - 1;
    after = last + 1;
    return true;
  }

  // The first position whose key is at least the key; -1 when there is none.
  int32_t LowerPos(K key) const {
    int32_t first = 0, last = 0, after = 0;
    if (EqualRange(key, first, last, after)) return first;
    return after < count_ ? after : -1;
  }

  // The last position whose key is at most the key; -1 when there is none.
  int32_t UpperPos(K key) const {
    int32_t first = 0, last = 0, after = 0;
    if (EqualRange(key, first, last, after)) return last;
    return after - 1;
  }

  // Inserts n records at pos (cut into 0..count); returns n. The caller
  // keeps the key order.
  int32_t InsertAt(int32_t pos, int32_t n, const Record* records) {
    if (n <= 0) return 0;
    pos = std::clamp(pos, int32_t{0}, count_);
    Reserve(static_cast<int64_t>(count_) + n);
    std::memmove(records_ + pos + n, records_ + pos, static_cast<size_t>(count_ - pos) * sizeof(Record));
    std::memcpy(records_ + pos, records, static_cast<size_t>(n) * sizeof(Record));
    count_ += n;
    return n;
  }

  // Removes up to n records from pos; returns how many.
  int32_t EraseRange(int32_t pos, int32_t n) {
    if (pos < 0 || pos >= count_ || n <= 0) return 0;
    n = std::min(n, count_ - pos);
    std::memmove(records_ + pos, records_ + pos + n,
                 static_cast<size_t>(count_ - pos - n) * sizeof(Record));
    count_ -= n;
    return n;
  }

  // Copies up to n records from pos into out; returns how many.
  int32_t CopyRange(int32_t pos, int32_t n, Record* out) const {
    if (pos < 0 || pos >= count_ || n <= 0) return 0;
    n = std::min(n, count_ - pos);
    std::memcpy(out, records_ + pos, static_cast<size_t>(n) * sizeof(Record));
    return n;
  }

  // Adds a batch in any order; the records end in ascending key order, a
  // batch record after the stored ones of its key and batch records of one
  // key in batch order. A batch that follows the stored keys is appended.
  // Returns n.
  int32_t AddBatch(const Record* records, int32_t n) {
    if (n <= 0) return 0;
    auto by_key = [](const Record& a, const Record& b) { return a.key < b.key; };
    std::vector<Record> sorted;
    const Record* batch = records;
    if (!std::is_sorted(records, records + n, by_key)) {
      sorted.assign(records, records + n);
      std::stable_sort(sorted.begin(), sorted.end(), by_key);
      batch = sorted.data();
    }
    if (count_ == 0 || batch[0].key >= records_[count_ - 1].key) return InsertAt(count_, n, batch);
    // A merge into a new array; stored records come first among equal keys.
    int64_t total = static_cast<int64_t>(count_) + n;
    Record* merged = Allocate(total);
    std::merge(records_, records_ + count_, batch, batch + n, merged, by_key);
    std::free(records_);
    records_ = merged;
    count_ = capacity_ = static_cast<int32_t>(total);
    return n;
  }

  // Frees the array; count and capacity become 0.
  void Clear() {
    std::free(records_);
    records_ = nullptr;
    count_ = capacity_ = 0;
  }

 private:
  static Record* Allocate(int64_t n) {
    if (n > INT32_MAX) throw std::bad_alloc();
    auto* p =
        static_cast<Record*>(std::malloc(static_cast<size_t>(std::max<int64_t>(n, 1)) * sizeof(Record)));
    if (!p) throw std::bad_alloc();
    return p;
  }

  void Reserve(int64_t needed) {
    if (needed <= capacity_) return;
    int64_t grown = std::max<int64_t>(needed, std::min<int64_t>(int64_t{capacity_} * 2, INT32_MAX));
    Record* bigger = Allocate(grown);
    if (count_) std::memcpy(bigger, records_, static_cast<size_t>(count_) * sizeof(Record));
    std::free(records_);
    records_ = bigger;
    capacity_ = static_cast<int32_t>(grown);
  }

  Record* records_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

using NumberKeyIndex = CPodIndex<int64_t, int>;
static_assert(sizeof(NumberKeyIndex::Record) == 12, "a 64-bit key directly followed by a 32-bit row");

}  // namespace feedhub
