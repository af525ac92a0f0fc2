/*
 * Keeps clones of base tables in one map per kind and builds the request texts for such tables.
 * Tables enter through SetTable and are read through GetTable as plain pointers that the context
 * still owns. Such a pointer is good only until its key is set again or its map is cleared, so
 * TryClearCacheTables must not run while one is in use.
 */
#include "core/format/format_context.h"

#include <cstring>
#include <ctime>

#include "base/text/request_value.h"
#include "core/runtime/module_log.h"

namespace qor_core {

CFormatContext* CFormatContext::GetInstance() {
  static CFormatContext instance;
  return &instance;
}

CFormatContext::CFormatContext() = default;

CFormatContext::~CFormatContext() {
  for (int kind = 0; kind < kKinds; ++kind) _ClearTables(kind);
}

bool CFormatContext::GetReqString(std::string& out, int kind, const char* code) {
  if (kind < 0 || kind > 3 || !code) return false;
  if (!qor_base::IsSafeRequestValue(code)) {
    QOR_CORE_LOG(kWarning, "基础数据请求的代码含有保留字符，已拒绝：%s", code);
    return false;
  }
  switch (kind) {
    case 0: out = std::string("service=objinfo&type=base") + "&where=" + "obj=" + code; break;
    case 1:
      // The market is the first two characters of the code, SH for SH600000; a shorter code is
      // used whole.
      out = std::string("service=marketinfo&type=base&where=market=") + std::string(code).substr(0, 2);
      break;
    case 2: out = std::string("service=quote&type=dyna") + "&where=" + "obj=" + code; break;
    default: out = std::string("service=finance&type=basic_finance") + "&where=" + "data=" + code; break;
  }
  return true;
}

void CFormatContext::SetTable(int kind, const char* key, table_t* table) {
  if (kind < 0 || kind >= kKinds || !key || !table) return;
  // Cloned before the old table is freed, so a failed clone leaves the old one in place, and the
  // kept table itself may be passed in.
  table_t* copy = table_clone(table);
  if (!copy) return;
  table_t*& kept = tables_[kind][key];
  table_destory(kept);
  kept = copy;
}

bool CFormatContext::GetTable(table_t** out, int kind, const char* key) {
  if (kind < 0 || kind >= kKinds || !key || !out) return false;
  const auto it = tables_[kind].find(key);
  if (it == tables_[kind].end()) return false;
  *out = it->second;
  return true;
}

bool CFormatContext::TryClearCacheTables() { return TryClearCacheTables(std::time(nullptr)); }

bool CFormatContext::TryClearCacheTables(int64_t now) {
  const int64_t today = now / 86400;
  bool cleared = false;
  // day_ starts at -1, so the first call with a current time also counts as a new day.
  if (today != day_) {
    for (int kind = 0; kind < kKinds; ++kind) _ClearTables(kind);
    cleared = true;
  } else {
    for (int kind = 0; kind < kKinds && !cleared; ++kind) {
      // 1024 tables stay, 1025 are cleared; one call empties at most one oversized map, the lowest
      // kind first.
      if (tables_[kind].size() > kMaxTables) {
        _ClearTables(kind);
        cleared = true;
      }
    }
  }
  if (cleared) day_ = today;
  return cleared;
}

void CFormatContext::_ClearTables(int kind) {
  if (kind < 0 || kind >= kKinds) return;
  // The map holds bare pointers, so clear() alone would not free the tables.
  for (auto& entry : tables_[kind]) table_destory(entry.second);
  tables_[kind].clear();
}

size_t CFormatContext::TableCount(int kind) const {
  return kind >= 0 && kind < kKinds ? tables_[kind].size() : 0;
}

}  // namespace qor_core
