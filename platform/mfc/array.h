// MFC's growable arrays: the CArray template and the typed arrays
// CDWordArray, CWordArray and CStringArray. Indexes are ints from 0; an
// index must lie inside the array (GetSize() elements) wherever the call
// reads or writes one element, except SetAtGrow and InsertAt, which grow the
// array to reach it. Not copyable (Copy and Append copy elements). For one
// thread at a time. Header only.
#pragma once

#include <vector>

#include "platform/debug/check.h"
#include "platform/mfc/object.h"
#include "platform/mfc/string.h"
#include "platform/win/types.h"

namespace mfc {

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;

  int GetSize() const { return static_cast<int>(data_.size()); }
  int GetCount() const { return GetSize(); }
  win::BOOL IsEmpty() const { return data_.empty(); }
  int GetUpperBound() const { return GetSize() - 1; }
  // New elements are value-initialised (0 for numbers); `grow` is not used.
  void SetSize(int size, int grow = -1) {
    (void)grow;
    data_.resize(size > 0 ? static_cast<size_t>(size) : 0);
  }
  void FreeExtra() { data_.shrink_to_fit(); }
  void RemoveAll() { data_.clear(); }

  const TYPE& GetAt(int i) const { return data_[Checked(i)]; }
  TYPE& GetAt(int i) { return data_[Checked(i)]; }
  TYPE& ElementAt(int i) { return data_[Checked(i)]; }
  const TYPE& operator[](int i) const { return GetAt(i); }
  TYPE& operator[](int i) { return GetAt(i); }
  void SetAt(int i, ARG_TYPE value) { data_[Checked(i)] = value; }
  const TYPE* GetData() const { return data_.data(); }
  TYPE* GetData() { return data_.data(); }

  // Sets the element, growing the array to reach it.
  void SetAtGrow(int i, ARG_TYPE value) {
    QOR_DCHECK(i >= 0);
    if (i >= GetSize()) SetSize(i + 1);
    data_[static_cast<size_t>(i)] = value;
  }
  // The index of the new element.
  int Add(ARG_TYPE value) {
    data_.push_back(value);
    return GetUpperBound();
  }
  // The index of the first element appended.
  int Append(const CArray& other) {
    int first = GetSize();
    data_.insert(data_.end(), other.data_.begin(), other.data_.end());
    return first;
  }
  void Copy(const CArray& other) {
    if (&other != this) data_ = other.data_;
  }
  // Inserts `count` copies at i (past the end: the array grows to reach i).
  void InsertAt(int i, ARG_TYPE value, int count = 1) {
    QOR_DCHECK(i >= 0 && count >= 0);
    if (i > GetSize()) SetSize(i);
    data_.insert(data_.begin() + i, static_cast<size_t>(count), value);
  }
  void InsertAt(int i, const CArray* other) {
    QOR_DCHECK(i >= 0 && other);
    if (i > GetSize()) SetSize(i);
    std::vector<TYPE> copy = other->data_;
    data_.insert(data_.begin() + i, copy.begin(), copy.end());
  }
  void RemoveAt(int i, int count = 1) {
    QOR_DCHECK(i >= 0 && count >= 0 && i + count <= GetSize());
    data_.erase(data_.begin() + i, data_.begin() + i + count);
  }

 private:
  size_t Checked(int i) const {
    QOR_DCHECK(i >= 0 && i < GetSize());
    return static_cast<size_t>(i);
  }

  std::vector<TYPE> data_;
};

// Constructors of their own, so that a braced list never reads as one.
class CDWordArray : public CArray<win::DWORD, win::DWORD> {
 public:
  CDWordArray() {}
};
class CWordArray : public CArray<win::WORD, win::WORD> {
 public:
  CWordArray() {}
};
class CStringArray : public CArray<CString, const CString&> {
 public:
  CStringArray() {}
};

}  // namespace mfc
