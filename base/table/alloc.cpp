#include "base/table/alloc_internal.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/runtime/spare_blocks.h"
#include "base/table/table.h"
#include "base/table/table_spare_blocks.h"

namespace qor_base {

namespace {

// Set once before the first table, so plain values are enough.
table_alloc_fn g_alloc = nullptr;
table_free_fn g_free = nullptr;
// The plain heap is malloc's, or the spare blocks over malloc once a library
// asks for them; their blocks are malloc's, so the switch may come while
// tables exist.
std::atomic<bool> g_spare{false};

void* PlainAlloc(size_t bytes) {
  if (!bytes) bytes = 1;
  return g_spare.load(std::memory_order_relaxed) ? TakeBytes(bytes) : std::malloc(bytes);
}

void PlainFree(void* block) {
  if (g_spare.load(std::memory_order_relaxed)) {
    GiveBytes(block);
    return;
  }
  std::free(block);
}

// Null when the hook, or the plain heap, has no memory to give.
void* HookAlloc(size_t bytes) {
  if (g_alloc) return g_alloc(bytes);
  return PlainAlloc(bytes);
}

char* CopyInto(char* s, const char* text, size_t n) {
  if (n) std::memcpy(s, text, n);
  s[n] = '\0';
  return s;
}

}  // namespace

void* TableAlloc(size_t bytes) {
  void* block = HookAlloc(bytes);
  // Inside the table code running out of memory is an exception, which the
  // exports turn into their failure values (guard_internal.h).
  if (!block) throw std::bad_alloc();
  return block;
}

void TableFree(void* block) {
  if (!block) return;
  if (g_free) {
    g_free(block);
    return;
  }
  PlainFree(block);
}

void TableUseSpareBlocks() { g_spare.store(true, std::memory_order_relaxed); }

char* TableStrCopy(const char* text, size_t n) {
  return CopyInto(static_cast<char*>(TableAlloc(n + 1)), text, n);
}

}  // namespace qor_base

using namespace qor_base;

extern "C" {

void table_set_alloctor(table_alloc_fn alloc, table_free_fn free) {
  g_alloc = alloc;
  g_free = free;
}

// Blocks of the caller's own: a hook's null is handed back as it is.
void* table_strnew(int bytes) { return HookAlloc(bytes > 0 ? static_cast<size_t>(bytes) : 0); }

void table_strdel(void* block) { TableFree(block); }

char* table_strdup(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  char* s = static_cast<char*>(HookAlloc(n + 1));
  return s ? CopyInto(s, text, n) : nullptr;
}

}  // extern "C"
