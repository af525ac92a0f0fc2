// Eight text and eight integer properties of a table or of one of its columns.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qor_base {

struct TablePropBlock {
  static constexpr int kSlots = 8;
  struct Text {
    char* key = nullptr;
    char* value = nullptr;
  };
  struct Int {
    int32_t key = 0;
    int32_t value = 0;
  };

  TablePropBlock() = default;
  ~TablePropBlock();
  TablePropBlock(const TablePropBlock&) = delete;
  TablePropBlock& operator=(const TablePropBlock&) = delete;

  // False when all slots hold other keys. The texts are copied (n bytes each).
  bool SetText(const char* key, size_t key_len, const char* value, size_t value_len);
  bool SetText(const char* key, const char* value);
  // The slot holding the key, or null.
  const Text* FindText(const char* key) const;
  bool SetInt(int32_t key, int32_t value);
  bool GetInt(int32_t key, int32_t* value) const;
  int TextCount() const;
  int IntCount() const;
  // Copies every slot as it stands.
  void CopyFrom(const TablePropBlock& other);
  // Sets every filled slot of the other block into this one.
  void MergeFrom(const TablePropBlock& other);

  Text texts[kSlots];
  Int ints[kSlots];
};

}  // namespace qor_base
