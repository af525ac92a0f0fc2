/*
 * Stores text and integer properties in fixed arrays of slots that are searched by a linear scan.
 * Filled slots stand packed from the front: a setter overwrites a matching key or else takes the
 * first empty slot, and no method removes a single property, so lookups and counts can stop at the
 * first empty slot. The block owns its text copies and frees a replaced one at once, the rest in
 * the destructor.
 */
#include "base/table/props_internal.h"

#include <cstring>
#include <memory>

namespace qor_base {

namespace {
// Property texts live on the plain heap, never through the allocator hook.
char* CopyText(const char* text, size_t n) {
  char* s = new char[n + 1];
  if (n) std::memcpy(s, text, n);
  s[n] = '\0';
  return s;
}
}  // namespace

TablePropBlock::~TablePropBlock() {
  for (Text& t : texts) {
    delete[] t.key;
    delete[] t.value;
  }
}

bool TablePropBlock::SetText(const char* key, size_t key_len, const char* value, size_t value_len) {
  for (Text& t : texts) {
    if (!t.key) {
      // Both copies before either is kept: a slot never has a key without its value.
      std::unique_ptr<char[]> k(CopyText(key, key_len));
      t.value = CopyText(value, value_len);
      t.key = k.release();
      return true;
    }
    // The given key need not be null-terminated, so lengths are compared first: "ab" does not
    // match a stored "abc".
    if (std::strlen(t.key) == key_len && std::memcmp(t.key, key, key_len) == 0) {
      // Copied before the old value is freed, so a failed allocation keeps the old one and the new
      // text may lie inside it.
      char* v = CopyText(value, value_len);
      delete[] t.value;
      t.value = v;
      return true;
    }
  }
  return false;
}

bool TablePropBlock::SetText(const char* key, const char* value) {
  if (!key) return false;
  if (!value) value = "";
  return SetText(key, std::strlen(key), value, std::strlen(value));
}

const TablePropBlock::Text* TablePropBlock::FindText(const char* key) const {
  if (!key) return nullptr;
  for (const Text& t : texts) {
    if (!t.key) break;
    if (std::strcmp(t.key, key) == 0) return &t;
  }
  return nullptr;
}

bool TablePropBlock::SetInt(int32_t key, int32_t value) {
  // A key of 0 marks an empty slot, so it cannot be stored.
  if (key == 0) return true;
  for (Int& i : ints) {
    if (i.key == key || i.key == 0) {
      i.key = key;
      i.value = value;
      return true;
    }
  }
  return false;
}

bool TablePropBlock::GetInt(int32_t key, int32_t* value) const {
  if (key == 0) return false;
  for (const Int& i : ints) {
    if (i.key == 0) break;
    if (i.key == key) {
      if (value) *value = i.value;
      return true;
    }
  }
  return false;
}

int TablePropBlock::TextCount() const {
  int n = 0;
  while (n < kSlots && texts[n].key) ++n;
  return n;
}

int TablePropBlock::IntCount() const {
  int n = 0;
  while (n < kSlots && ints[n].key != 0) ++n;
  return n;
}

void TablePropBlock::CopyFrom(const TablePropBlock& other) {
  for (int i = 0; i < kSlots; ++i) {
    delete[] texts[i].key;
    delete[] texts[i].value;
    // Emptied before copying, so a throwing allocation leaves no freed pointer behind for the
    // destructor.
    texts[i] = Text();
    if (other.texts[i].key) {
      std::unique_ptr<char[]> k(CopyText(other.texts[i].key, std::strlen(other.texts[i].key)));
      texts[i].value = CopyText(other.texts[i].value, std::strlen(other.texts[i].value));
      texts[i].key = k.release();
    }
    ints[i] = other.ints[i];
  }
}

void TablePropBlock::MergeFrom(const TablePropBlock& other) {
  // Results are ignored: with seven texts here and two new keys there, the first takes the last
  // slot and the second is dropped.
  for (int i = 0; i < other.TextCount(); ++i) SetText(other.texts[i].key, other.texts[i].value);
  for (int i = 0; i < other.IntCount(); ++i) SetInt(other.ints[i].key, other.ints[i].value);
}

}  // namespace qor_base
