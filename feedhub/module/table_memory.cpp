/*
 * Installs thin wrappers over the spare-block functions as the table library's allocate and free
 * hooks, set together as a pair.
 */
#include "feedhub/module/table_memory_internal.h"

#include <cstddef>

#include "base/runtime/spare_blocks.h"
#include "base/table/table.h"

namespace feedhub {

namespace {

void* TakeTableBlock(size_t bytes) { return qor_base::TakeBytes(bytes); }
void GiveTableBlock(void* block) { qor_base::GiveBytes(block); }

}  // namespace

void UseSpareTableMemory() { table_set_alloctor(&TakeTableBlock, &GiveTableBlock); }

}  // namespace feedhub
