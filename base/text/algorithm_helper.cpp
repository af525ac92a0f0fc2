/*
 * Searches arrays from the back, text by GBK character and sorted records by bisection. The array
 * overloads all end in one of two templates, one for standard vectors and one for the MFC-style
 * arrays with GetSize, so a change there reaches each element type. The record search works on raw
 * bytes and depends on the caller for the record layout and the ascending order. No state is kept
 * between calls.
 */
#include "base/text/algorithm_helper.h"

#include <cstring>

#include "platform/text/dbcs.h"

namespace qor_base {

namespace {

template <typename T>
int FindLast(const std::vector<T>& array, const T& value) {
  // The index is unsigned, so it is tested before it is lowered; a test for i >= 0 would never
  // fail. An empty array skips the loop and gives -1.
  for (size_t i = array.size(); i-- > 0;) {
    if (array[i] == value) return static_cast<int>(i);
  }
  return -1;
}

template <typename Array, typename T>
int FindLastIn(const Array& array, const T& value) {
  for (int i = array.GetSize(); i-- > 0;) {
    if (array[i] == value) return i;
  }
  return -1;
}

}  // namespace

int AlgorithmHelper::FindDWord(const mfc::CDWordArray& array, win::DWORD value) {
  return FindLastIn(array, value);
}

int AlgorithmHelper::FindWord(const mfc::CWordArray& array, win::WORD value) {
  return FindLastIn(array, value);
}

int AlgorithmHelper::FindStringInArray(const mfc::CStringArray& array, const mfc::CString& text) {
  return FindLastIn(array, text);
}

int AlgorithmHelper::FindDWord(const std::vector<uint32_t>& array, uint32_t value) { return FindLast(array, value); }

int AlgorithmHelper::FindWord(const std::vector<uint16_t>& array, uint16_t value) { return FindLast(array, value); }

int AlgorithmHelper::FindStringInArray(const std::vector<std::string>& array, const std::string& text) {
  return FindLast(array, text);
}

int AlgorithmHelper::FindCharOrEnd(const std::string& text, char c, int offset) {
  // A negative offset counts as 0. One at or past the end skips the search and gives the length.
  size_t from = offset > 0 ? static_cast<size_t>(offset) : 0;
  size_t at = from < text.size() ? qor_platform::GbkFind(text, c, from) : std::string::npos;
  return static_cast<int>(at == std::string::npos ? text.size() : at);
}

int AlgorithmHelper::BSearch(const void* records, int count, int record_size, int32_t key, SEARCHFUNC type) {
  if (!records || count <= 0 || record_size < 4) return -1;
  const unsigned char* base = static_cast<const unsigned char*>(records);
  auto key_at = [&](int i) {
    int32_t k;
    // Records may have any size from 4 bytes up, so a key can lie unaligned and is copied out
    // instead of read through a pointer.
    std::memcpy(&k, base + static_cast<size_t>(i) * record_size, 4);
    return k;
  };
  // Past this test the last key is not below the key, so SEARCH_NOT_BELOW always has a record to
  // return. SEARCH_ABOVE can still return count, one past the end, when the key equals the last
  // one.
  if (key > key_at(count - 1)) return -1;
  int lo = 0, hi = count - 1, mid = 0;
  while (lo <= hi) {
    int n = hi - lo + 1;
    if (n == 1) {
      int32_t k = key_at(lo);
      if (type == SEARCH_EXACT) return k == key ? lo : -1;
      if (type == SEARCH_NOT_BELOW) return k < key ? lo + 1 : lo;
      return k > key ? lo : lo + 1;
    }
    mid = lo + n / 2;
    // An even range takes the lower middle. With keys 10, 20, 30, 40 and key 25, mid is 1, then 2
    // for the range 2 to 3; 30 is above 25, so hi becomes 1 and the loop ends with mid at 2.
    if (n % 2 == 0) --mid;
    int32_t k = key_at(mid);
    if (k == key) return type == SEARCH_ABOVE ? mid + 1 : mid;
    if (k < key) lo = mid + 1;
    else hi = mid - 1;
  }
  // The loop ends here only after a range of two whose lower record was above the key. That record
  // is the first one above it, so it answers both inexact searches.
  if (type != SEARCH_EXACT) return mid;
  return key_at(mid) == key ? mid : -1;
}

}  // namespace qor_base
