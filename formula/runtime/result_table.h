// The result table travels to a chart as an id of the process's handle table
// (kind table), never as an address. The poster registers its copy with
// PostResultTable; the receiver of "OnInvoke_SetIndiceData" takes it with
// TakeResultTable, once. An id that is released before anybody takes it
// destroys its table; ids nobody takes or releases leave with the handle
// table at process exit. Any thread.
#pragma once

#include <cstdint>

#include "base/table/table.h"
#include "qor_formula_export.h"

namespace qor_formula {

// Takes over table (one reference); 0 for a null table or a full handle table
// (the table is then destroyed).
QOR_FORMULA_API uint32_t PostResultTable(table_t* table);
// The table of a live id, now the caller's (table_destory), and the id
// unknown from then on; null for an unknown id, which is logged.
QOR_FORMULA_API table_t* TakeResultTable(uint32_t id);
// Destroys the table of an id nobody took; false when it was not live.
QOR_FORMULA_API bool DropResultTable(uint32_t id);

}  // namespace qor_formula
