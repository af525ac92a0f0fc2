// qor_core::CFormatContext, the base tables that table formatting reads:
// per kind (0 object information, 1 market information, 2 quote, 3 finance
// data) a map from key text (an object code, a market) to a table that the
// context owns. Callers fill it; the format functions read row 0 of the
// table of the current row's object.
//
// The context is made on first use and destroyed, with its tables, when the
// module unloads or the process exits. Its maps take no lock: fill, read and
// clear them from one thread (the UI thread); formatting on the pool uses no
// context.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/table/table.h"
#include "qor_core_export.h"

namespace qor_core {

class QOR_CORE_API CFormatContext {
 public:
  static constexpr int kKinds = 4;
  // A map above this many tables is emptied by TryClearCacheTables.
  static constexpr size_t kMaxTables = 1024;

  static CFormatContext* GetInstance();
  CFormatContext();
  ~CFormatContext();
  CFormatContext(const CFormatContext&) = delete;
  CFormatContext& operator=(const CFormatContext&) = delete;

  // The request of a base table for the code: true and the request in out,
  // false (out untouched) for a kind outside 0 to 3 and for a code that
  // holds "&", ";", "=", "<" or ">" (logged), which a request cannot carry.
  static bool GetReqString(std::string& out, int kind, const char* code);

  // Keeps a copy of the table under the key, freeing the one it replaces.
  // Nothing happens for a kind outside 0 to 3 or a null key or table.
  void SetTable(int kind, const char* key, table_t* table);
  // true and the kept table (still the context's) when the key is there.
  bool GetTable(table_t** out, int kind, const char* key);
  // On a new day (UTC) every map is emptied; else the first map holding
  // more than kMaxTables tables; then the day is recorded and the result is
  // true. The second form takes the time in seconds since 1970.
  bool TryClearCacheTables();
  bool TryClearCacheTables(int64_t now);
  // Empties one kind's map, freeing its tables.
  void _ClearTables(int kind);

  size_t TableCount(int kind) const;

 private:
  int64_t day_ = -1;
  std::map<std::string, table_t*> tables_[kKinds];
};

}  // namespace qor_core
