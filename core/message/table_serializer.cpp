/*
 * Enc moves the given tables into the one column of a list table, writes that list into buffer_
 * and frees it together with the tables it took in. Dec goes the other way and keeps the decoded
 * list in decoded_, because the pointers it hands out are cells of that list, so the list must
 * outlive their use.
 */
#include "core/message/table_serializer.h"

#include "core/message/cells_internal.h"

namespace core_message {

namespace {

constexpr char kListSchema[] = "subtable:t";
constexpr char kListName[] = "TableSerializer";

}  // namespace

TableSerializer::TableSerializer() = default;

TableSerializer::~TableSerializer() {
  if (decoded_) table_destory(decoded_);
}

bool TableSerializer::Enc(const std::vector<table_t*>& tables) {
  buffer_.clear();
  if (tables.empty()) return true;
  table_t* list = table_create(kListSchema, static_cast<int>(tables.size()), kListName);
  bool complete = list != nullptr;
  for (size_t i = 0; i < tables.size(); ++i) {
    if (!tables[i]) {
      // The loop goes on after a null entry, since the tables behind it are owned here too and
      // must still reach the list to be freed.
      complete = false;
    } else if (list) {
      table_set_table_raw(list, static_cast<int>(i), 0, tables[i]);
    } else {
      table_destory(tables[i]);
    }
  }
  if (!list) return false;
  const int size = complete ? table_size(list) : 0;
  if (size > 0) {
    buffer_.resize(static_cast<size_t>(size));
    table_tobuff(list, buffer_.data());
  }
  table_destory(list);
  return size > 0;
}

bool TableSerializer::Dec(const void* buffer, int length, std::vector<table_t*>& tables) {
  if (decoded_) {
    table_destory(decoded_);
    decoded_ = nullptr;
  }
  if (!buffer || length <= 0) return false;
  decoded_ = table_frombuff(buffer, length);
  if (!decoded_) return false;
  for (int r = 0, rows = table_rows(decoded_); r < rows; ++r) {
    table_t* t = TableCell(decoded_, r, 0);
    if (!t) return false;
    tables.push_back(t);
  }
  return true;
}

}  // namespace core_message
