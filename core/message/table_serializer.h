// core_message::TableSerializer packs a list of tables into one table
// buffer and unpacks it: the table "TableSerializer" of schema "subtable:t"
// with one row per table, in order (docs/formats/command-centre.md). Every
// message of the command-centre link but the handshake is such a list.
//
// One serializer is used by one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "base/table/table.h"
#include "qor_core_export.h"

namespace core_message {

class QOR_CORE_API TableSerializer {
 public:
  TableSerializer();
  ~TableSerializer();
  TableSerializer(const TableSerializer&) = delete;
  TableSerializer& operator=(const TableSerializer&) = delete;

  // Packs the tables, which it takes over (freed whatever the outcome; a
  // null entry makes the list fail). An empty list gives an empty buffer and
  // true; false when the list table cannot be made.
  bool Enc(const std::vector<table_t*>& tables);
  // The packed bytes, valid until the next Enc or the end of the serializer.
  const char* Data() const { return buffer_.empty() ? nullptr : buffer_.data(); }
  uint32_t Len() const { return static_cast<uint32_t>(buffer_.size()); }

  // Unpacks a buffer, appending each row's table; the tables belong to the
  // serializer and stay valid until the next Dec or its end. False for no
  // bytes, bytes that are no table and a row without a table; true for a
  // list of no rows.
  bool Dec(const void* buffer, int length, std::vector<table_t*>& tables);

 private:
  std::vector<char> buffer_;
  table_t* decoded_ = nullptr;
};

}  // namespace core_message
