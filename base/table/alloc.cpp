#include "base/table/alloc.h"

#include <cstring>

#include "base/table/table.h"

namespace qor_base {

namespace {
// Set once before the first table, so plain values are enough.
table_alloc_fn g_alloc = nullptr;
table_free_fn g_free = nullptr;
}  // namespace

void* TableAlloc(size_t bytes) {
  if (g_alloc) return g_alloc(bytes);
  return new unsigned char[bytes];
}

void TableFree(void* block) {
  if (!block) return;
  if (g_free) {
    g_free(block);
    return;
  }
  delete[] static_cast<unsigned char*>(block);
}

char* TableStrCopy(const char* text, size_t n) {
  char* s = static_cast<char*>(TableAlloc(n + 1));
  if (n) std::memcpy(s, text, n);
  s[n] = '\0';
  return s;
}

}  // namespace qor_base

using namespace qor_base;

extern "C" {

void table_set_alloctor(table_alloc_fn alloc, table_free_fn free) {
  g_alloc = alloc;
  g_free = free;
}

void* table_strnew(int bytes) { return TableAlloc(bytes > 0 ? static_cast<size_t>(bytes) : 0); }

void table_strdel(void* block) { TableFree(block); }

char* table_strdup(const char* text) {
  if (!text) return nullptr;
  return TableStrCopy(text, std::strlen(text));
}

}  // extern "C"
