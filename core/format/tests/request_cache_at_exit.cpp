// The "DataFormat" request cache still holding an answer with nested tables
// when the process exits: level-2 minutes, whose order cells are tables,
// fetched from the quote-server simulator through the real data proxy. The
// cache is made before the program's first table and goes with its statics
// at exit; run under ASan, freeing its tables then must read no freed memory.
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "core/format/data_format_internal.h"
#include "feedhub/api/feedhub_api.h"
#include "feedhub/net/tests/quote_server.h"

namespace {

std::atomic<bool> g_root_up{false};

void RootHeard(DSResponse* response, void*) {
  if (response->type == DSR_TYPE_ROOT_UP) g_root_up = true;
}

bool WaitForRoot() {
  for (int i = 0; i < 600 && !g_root_up; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return g_root_up;
}

// True when some row of the answer holds a nested table inside its nested rows.
bool HoldsNestedTables(table_t* answer) {
  for (int r = 0; r < table_rows(answer); ++r) {
    table_t* rows = table_get_table(answer, r, table_col_index(answer, "data"));
    if (!rows) continue;
    const int orders = table_col_index(rows, "allorder_buy");
    for (int k = 0; orders >= 0 && k < table_rows(rows); ++k) {
      if (table_get_table(rows, k, orders)) return true;
    }
  }
  return false;
}

int Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

}  // namespace

int main() {
  // The cache is made here, before any table: a request that no proxy answers.
  if (qor_core::FetchDataFormatTable("service=quote&type=dyna&where=obj=600000")) {
    return Fail("an answer without a data proxy");
  }
  char pattern[] = "/tmp/qor_request_cache_XXXXXX";
  if (!mkdtemp(pattern)) return Fail("no scratch folder");
  const std::string folder = pattern;
  setenv("QOR_MODULE_DIR", folder.c_str(), 1);
  int result = 0;
  {
    quote_sim::QuoteServer server;
    if (!server.Start(std::string())) return Fail("the simulator did not start");
    if (FeedHubInitialize(nullptr, 0) != 0) return Fail("the data proxy did not start");
    const std::string config =
        "server_address=127.0.0.1&server_port=" + std::to_string(server.Port("tcp")) + "&sync_connect=1";
    if (proxyCreateRoot(config.c_str(), &RootHeard, nullptr) < 0 || !WaitForRoot()) {
      result = Fail("no root proxy");
    } else {
      table_t* answer =
          qor_core::FetchDataFormatTable("service=quote&type=l2min&where=obj=600000&response_times=1");
      if (!answer || !HoldsNestedTables(answer)) result = Fail("the answer holds no nested tables");
      table_destory(answer);
    }
    FeedHubUninitialize();
  }
  std::filesystem::remove_all(folder);
  return result;
}
