// The process-wide pool of parsed schemas, shared by every table of one text.
//
// A pooled schema is counted: each table that uses it holds a reference, and
// so does each thread's cache of the schemas it asked for last (a few per
// thread), with a stock of references it hands to the tables it makes, so
// that a thread making many tables of one schema does not touch the shared
// count for each. The last reference gone, the schema leaves the pool, so
// that the pool's memory follows the tables alive, whatever texts peers send.
//
// Threads: any. One lock guards the map; a reference taken from a thread's
// cache needs none, and a count reaches zero only under the lock.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "base/table/schema_internal.h"

namespace qor_base {

class SchemaRef;

namespace TableSchemaPool {
// The schema of exactly that text, parsed on first use, with a reference
// the result holds.
SchemaRef Get(std::string_view text);
// Destroys every pooled schema; only while no table exists.
void Clean();
// For tests: how many schemas the pool holds.
size_t SizeForTest();
}  // namespace TableSchemaPool

// Implementation of SchemaRef.
struct SchemaRefs {
  static void Add(const TableSchema* schema, int32_t n = 1) {
    schema->refs_.fetch_add(n, std::memory_order_relaxed);
  }
  static void Release(const TableSchema* schema, int32_t n = 1);
  static bool Held(const TableSchema* schema) { return schema->refs_.load() != 0; }
};

// One counted reference to a pooled schema.
class SchemaRef {
 public:
  SchemaRef() = default;
  // Takes over a reference already counted.
  static SchemaRef Adopt(const TableSchema* schema) {
    SchemaRef ref;
    ref.schema_ = schema;
    return ref;
  }
  SchemaRef(const SchemaRef& other) : schema_(other.schema_) {
    if (schema_) SchemaRefs::Add(schema_);
  }
  SchemaRef(SchemaRef&& other) noexcept : schema_(std::exchange(other.schema_, nullptr)) {}
  SchemaRef& operator=(SchemaRef other) noexcept {
    std::swap(schema_, other.schema_);
    return *this;
  }
  ~SchemaRef() {
    if (schema_) SchemaRefs::Release(schema_);
  }

  const TableSchema* get() const { return schema_; }
  const TableSchema* operator->() const { return schema_; }
  const TableSchema& operator*() const { return *schema_; }

 private:
  const TableSchema* schema_ = nullptr;
};

}  // namespace qor_base
