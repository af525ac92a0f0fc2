// The process-wide pool of parsed schemas, shared by every table of one text.
//
// A pooled schema is counted: each table that uses it holds a reference, and
// so does each thread's cache of the schemas it used last (a few per
// thread), with a stock of references it hands to the tables it makes or
// copies and takes back from the tables it frees, so that a thread making,
// copying or freeing many tables of one schema does not touch the shared
// count for each (a count that two threads write for every table moves its
// cache line between them each time: one thread copying cached answers that
// another frees). The last reference gone, the schema leaves the pool, so
// that the pool's memory follows the tables alive and the threads' few
// cached schemas, whatever texts peers send.
//
// Threads: any. One lock guards the map; a reference taken from or given
// back to a thread's cache needs none, and a count reaches zero only under
// the lock.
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
  // The shared count: n references more, or fewer (perhaps the last).
  static void Add(const TableSchema* schema, int32_t n = 1) {
    schema->refs_.fetch_add(n, std::memory_order_relaxed);
  }
  static void Release(const TableSchema* schema, int32_t n = 1);
  // One reference more to a schema the caller holds, or one fewer, through
  // this thread's cache.
  static void Share(const TableSchema* schema);
  static void Drop(const TableSchema* schema);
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
  // A copy, and letting go, through this thread's cache: for the tables a
  // thread copies or frees by the many.
  SchemaRef Share() const {
    if (schema_) SchemaRefs::Share(schema_);
    return Adopt(schema_);
  }
  void Drop() {
    if (schema_) SchemaRefs::Drop(std::exchange(schema_, nullptr));
  }

  const TableSchema* get() const { return schema_; }
  const TableSchema* operator->() const { return schema_; }
  const TableSchema& operator*() const { return *schema_; }

 private:
  const TableSchema* schema_ = nullptr;
};

}  // namespace qor_base
