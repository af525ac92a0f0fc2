// feedhub_demo: makes a root proxy on a quote server over each transport
// given and prints the first rows of a K-line, a quote and a level-2
// answer. scripts/demo starts the quote-server simulator and runs it.
//
//   feedhub_demo tcp=PORT ws=PORT spdy=PORT
//
// A SPDY server's CA comes from QOR_TLS_CA_FILE.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/table/table.h"
#include "feedhub/feedhub.h"

namespace {

// Caps the rows printed for each table, nested ones included; the heading line still gives the
// full row count.
constexpr int kRows = 3;

// The type letter of each column, from the schema text.
std::vector<char> ColumnTypes(table_t* table) {
  // Takes the character just before each ';'. For "open:d;name:s" the first end is 6, so schema[5]
  // gives 'd' and from becomes 7; the last segment runs to the end of the text and gives 's'. A
  // null schema gives no types.
  std::vector<char> types;
  std::string schema = table_schema(table) ? table_schema(table) : "";
  size_t from = 0;
  while (from < schema.size()) {
    size_t end = schema.find(';', from);
    if (end == std::string::npos) end = schema.size();
    // An empty segment still adds an entry, so that later letters keep their column's index.
    types.push_back(end > from ? schema[end - 1] : '?');
    from = end + 1;
  }
  return types;
}

void PrintTable(table_t* table, const std::string& indent) {
  const std::vector<char> types = ColumnTypes(table);
  const int rows = table_rows(table);
  std::printf("%s%s (%d rows)\n", indent.c_str(), table_schema(table), rows);
  for (int row = 0; row < rows && row < kRows; ++row) {
    std::string line;
    // Nested tables wait here until the row's own line is out, then print below it, indented four
    // more spaces.
    std::vector<table_t*> nested;
    for (int col = 0; col < table_cols(table); ++col) {
      // A column beyond the parsed types counts as '?' and prints as a number.
      const char type = col < static_cast<int>(types.size()) ? types[col] : '?';
      if (!line.empty()) line += "  ";
      line += table_col_name(table, col);
      line += "=";
      if (type == 't') {
        table_t* sub = table_get_table(table, row, col);
        line += "[table]";
        if (sub) nested.push_back(sub);
      } else if (type == 's') {
        const char* text = table_get_str(table, row, col);
        line += text ? text : "";
      } else if (type == 'c') {
        // A fixed text: its bytes up to the first zero, within the cell.
        const char* cell = static_cast<const char*>(table_get_buff(table, row, col));
        const int size = table_col_size(table, col);
        if (cell && size > 0) line.append(cell, strnlen(cell, static_cast<size_t>(size)));
      } else {
        const double value = table_cast_double(table, row, col);
        char number[64];
        // Whole values print without decimals, others with three: 12.0 gives "12" and 12.5 gives
        // "12.500".
        std::snprintf(number, sizeof number, value == std::floor(value) ? "%.0f" : "%.3f", value);
        line += number;
      }
    }
    std::printf("%s  %s\n", indent.c_str(), line.c_str());
    for (table_t* sub : nested) PrintTable(sub, indent + "    ");
  }
}

// False when the returned id is negative or the answer carries no table; a table without rows
// still counts as success.
bool Ask(const char* title, const char* request) {
  DSResponse answer;
  const int id = syncReqData(0, request, &answer);
  std::printf("  %s: %s -> %d\n", title, request, id);
  if (id < 0 || !answer.data) return false;
  PrintTable(answer.data, "    ");
  return true;
}

bool RunOver(const std::string& transport, const std::string& port) {
  std::string config = "server_address=127.0.0.1&server_port=" + port + "&sync_connect=1";
  if (transport != "tcp") config += "&comm_protocol=" + transport;
  std::printf("== %s, port %s\n", transport.c_str(), port.c_str());
  const int root = proxyCreateRoot(config.c_str(), nullptr, nullptr);
  if (root < 0) {
    std::printf("  no root proxy: %d\n", root);
    return false;
  }
  bool ok = Ask(
      "K-line",
      "/quote/kline?where=obj=SH600000&k_period=1d&start=-3&count=3&field=open,high,low,close,volume");
  // Ask stands to the left of && so that this query runs even after an earlier one failed.
  ok = Ask("quote", "/quote/dyna?where=obj=SH600000,SZ000001&field=new,volume,amount,updnratio") && ok;
  ok = Ask("level 2", "/quote/l2min?where=obj=SH600000&start=-3&count=3&field=avg_buy,avg_sell") && ok;
  // Reached whatever the queries returned, so that this root is torn down before the next
  // transport makes its own.
  proxyDestroy(0);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: feedhub_demo tcp=PORT [ws=PORT] [spdy=PORT]\n");
    return 2;
  }
  FeedHubInitialize(nullptr, 0);
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const char* equal = std::strchr(argv[i], '=');
    if (!equal) continue;
    // "ws=9001" splits into "ws" and "9001". RunOver comes first in the expression, so one failed
    // transport doesn't stop the rest.
    ok = RunOver(std::string(argv[i], static_cast<size_t>(equal - argv[i])), equal + 1) && ok;
  }
  FeedHubUninitialize();
  return ok ? 0 : 1;
}
