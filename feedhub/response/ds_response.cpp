/*
 * The record's table is held by exactly one record at a time: copying clones it, swapping trades
 * pointers without cloning, and destruction frees it. Assignment does all that can fail before it
 * touches the target.
 */
#include "feedhub/response/ds_response.h"

#include <utility>

static_assert(sizeof(DSResponse) == 24, "four 32-bit words and a pointer");

DSResponse::DSResponse() : type(0), id(0), count(0), flags(0), data(nullptr) {}

DSResponse::DSResponse(const DSResponse& other)
    : type(other.type),
      id(other.id),
      count(other.count),
      flags(other.flags),
      data(other.data ? table_clone(other.data) : nullptr) {}

DSResponse::~DSResponse() {
  if (data) table_destory(data);
  data = nullptr;
}

DSResponse& DSResponse::operator=(const DSResponse& other) {
  if (this == &other) return *this;
  // Cloned first: a clone that throws leaves the target as it was.
  table_t* copy = other.data ? table_clone(other.data) : nullptr;
  type = other.type;
  id = other.id;
  count = other.count;
  flags = other.flags;
  // The old table goes only after the four words and the clone are in hand, so no failure can
  // leave data pointing at a destroyed table.
  if (data) table_destory(data);
  data = copy;
  return *this;
}

bool DSResponse::swap(DSResponse* other) {
  if (!other) return false;
  std::swap(type, other->type);
  std::swap(id, other->id);
  std::swap(count, other->count);
  std::swap(flags, other->flags);
  std::swap(data, other->data);
  return true;
}
