// The chart data manager's data handler: every answer read by column name
// into the data source, by the kind of its request, with the follow-up
// requests and the hooks. A kind whose columns are missing is ignored.
#include <algorithm>
#include <cstring>

#include "core/command/cmd_invoke_proxy.h"
#include "platform/win/clock.h"
#include "plugin_view/chart/no_case.h"
#include "plugin_view/chart/table_reader.h"
#include "plugin_view/chart_data/answer_cells_internal.h"
#include "plugin_view/chart_data/chart_log.h"
#include "plugin_view/chart_data/dataman.h"
#include "plugin_view/chart_data/dataman_requests_internal.h"

namespace qor_chart {

namespace {

constexpr int kExtraWords = 7;
// Multiplied by the main security's session minutes to size the minute history request: with 240
// minutes, 9 * 240 = 2160 bars, which KlineWindow doubles to 4320 in the request text.
constexpr int kMinHistoryDays = 9;

// Type codes of the table schema (" chiqfdstCHIQbTpv").
constexpr int kTypeShort = 2, kTypeInt = 3, kTypeFloat = 5, kTypeUShort = 10, kTypeUInt = 11;

// Cut before the first "." unless it is the first character (GBK-aware).
std::string CutCode(const std::string& code) {
  // "600000.SH" becomes "600000", while ".ABC" stays whole because its dot is at position 0.
  const size_t dot = qor_platform::GbkFind(code, '.');
  return dot != std::string::npos && dot > 0 ? code.substr(0, dot) : code;
}

// The rows of a nested answer ("obj", "data"): each with its code (cut) and
// nested table.
struct NestedRow {
  std::string code;
  table_t* data;
};

bool BindNested(TableReader& reader) {
  static const char* const kColumns[] = {"obj", "data"};
  return reader.BindColumns(kColumns, 2);
}

// The nested table may be null and the code empty; callers test both before parsing, but still
// hand the row to OnRawData where that hook applies.
NestedRow ReadNested(table_t* table, const TableReader& reader, int row) {
  return NestedRow{CutCode(reader.GetString(0, row)), table_get_table(table, row, reader.GetColumn(1))};
}

}  // namespace

// Each case binds its column names first, and the numbers given to GetColumn, GetString and
// GetFloat are positions in that name list, not in the table. Changing a list therefore means
// renumbering the reads below it.
void QorDataman::OnData(const PendingRequest& request, table_t* table) {
  if (!table) return;
  // True for the first answer of a request, which replaces the series. Later pushes of a
  // subscription arrive with a count above 0 and extend it.
  const bool clear = request.answers == 0;
  TableReader reader(table);
  const int rows = reader.GetRows();
  ChartOptions& o = dataSource.options;

  switch (request.kind) {
    case kReqObjInfo: {
      static const char* const kColumns[] = {"label",         "name",           "type",    "attr",
                                             "pricedigit",    "volunit",        "open_close_num",
                                             "open_close_time", "typename"};
      if (!reader.BindColumns(kColumns, 9)) return;
      for (int row = 0; row < rows; ++row) {
        ObjectInfo info;
        info.label = reader.GetString(0, row);
        info.name = reader.GetString(1, row);
        info.type = table_get_int(table, row, reader.GetColumn(2));
        info.attr = table_get_int(table, row, reader.GetColumn(3));
        info.pricedigit = table_get_int(table, row, reader.GetColumn(4));
        info.volunit = table_get_int(table, row, reader.GetColumn(5));
        // The sessions the cell carries, at most six.
        int32_t words[2 * kMaxSessions] = {};
        // The count comes from the answer and sizes the read below, so it is limited to what
        // `words` can hold, two words a session.
        const int sessions = std::clamp(table_get_int(table, row, reader.GetColumn(6)), 0, kMaxSessions);
        const int read = ReadCellWords(table, row, reader.GetColumn(7), words, 2 * sessions);
        // Counts whole open and close pairs actually read, not the number the answer claimed: 5
        // words make 2 sessions.
        info.open_close_num = read / 2;
        // The whole array is copied; words that were not read are still 0 from the initialiser.
        std::memcpy(info.open_close_time, words, sizeof words);
        info.typeName = reader.GetString(8, row);
        // The first two characters of the code, the same key that MarketInfoRequest asks for. The
        // record is stored under the requested code, whatever label the row carries.
        info.market = request.code.substr(0, 2);
        dataSource.SetObjInfo(request.code, info);
        QOR_CHART_LOG(kMessage, "receve data %s\r\n", info.name.c_str());
      }
      return;
    }
    case kReqFinance: {
      if (!BindNested(reader)) return;
      for (int row = 0; row < rows; ++row) {
        // The code is kept whole here, unlike in ReadNested, so finances are keyed by the code as
        // the answer spells it.
        const std::string code = reader.GetString(0, row);
        table_t* data = table_get_table(table, row, reader.GetColumn(1));
        if (data && !code.empty()) ParseFinance(code, data);
      }
      return;
    }
    case kReqMarketInfo: {
      static const char* const kColumns[] = {"marketlabel",      "name",    "delay",      "time_zone_bias",
                                             "shlevel2",         "prefixmin", "minbasetime"};
      if (!reader.BindColumns(kColumns, 7)) return;
      for (int row = 0; row < rows; ++row) {
        MarketInfo m;
        const int label = table_get_int(table, row, reader.GetColumn(0));
        // The label packs two characters in an integer, low byte first: 0x4853 gives 'S' (0x53)
        // and then 'H' (0x48).
        m.marketlabel[0] = static_cast<char>(label & 0xFF);
        m.marketlabel[1] = static_cast<char>((label >> 8) & 0xFF);
        m.name = reader.GetString(1, row);
        m.delay = table_get_int(table, row, reader.GetColumn(2));
        m.time_zone_bias = table_get_int(table, row, reader.GetColumn(3));
        m.shlevel2 = table_get_int(table, row, reader.GetColumn(4));
        m.prefixmin = table_get_int(table, row, reader.GetColumn(5));
        m.minbasetime = table_get_int(table, row, reader.GetColumn(6));
        // The two label bytes need not end in a zero, so strnlen stops at 2; a label of one
        // character gives a key of one character.
        dataSource.SetMarketInfo(m, std::string(m.marketlabel, strnlen(m.marketlabel, 2)));
      }
      return;
    }
    case kReqDyna: {
      static const char* const kColumns[] = {"obj",  "lastclose", "advstop", "decstop",    "open",
                                             "high", "low",       "new",     "settleprice"};
      if (!reader.BindColumns(kColumns, 9)) return;
      for (int row = 0; row < rows; ++row) {
        QuoteInfo q;
        // The order must match kColumns from its second name on: field k is read from column k +
        // 1, since column 0 is the code.
        float* fields[] = {&q.lastclose, &q.advstop, &q.decstop, &q.open,
                           &q.high,      &q.low,     &q.newPrice, &q.settleprice};
        for (int k = 0; k < 8; ++k) *fields[k] = reader.GetFloat(k + 1, row);
        dataSource.SetQuote(reader.GetString(0, row), q);
      }
      return;
    }
    case kReqMin: {
      // An answer that arrives after the chart has left the time trend is dropped, before it can
      // count as fresh data.
      if (dataSource.period != kPeriodTrend) return;
      lastDataTick = win::GetTickCount();
      if (!BindNested(reader)) {
        // Without rows no minute history request will go out from here, so the history is marked
        // done just as its own answer would mark it.
        if (o.multiDayTrend) o.trendHistoryDone = 1;
        return;
      }
      for (int row = 0; row < rows; ++row) {
        const NestedRow r = ReadNested(table, reader, row);
        // The data count is taken on both sides of the parse; a difference is how a push that
        // added records is told from one that only changed the last ones.
        const int before = dataSource.GetDataCount();
        if (!r.code.empty() && r.data) ParseMin(r.code, r.data, clear);
        const int after = dataSource.GetDataCount();
        if (clear) {
          // The history is asked for once, on the first answer. The code comes out of the answer
          // and not from SetObjects, so it is checked again before it enters a template.
          if (o.quoteRequests && (o.historyDays || o.multiDayTrend) && !r.code.empty() &&
              CheckValue(r.code, "min answer")) {
            const int n = kMinHistoryDays * dataSource.GetMainSessionMinutes();
            Send(r.code, kReqMinHistory,
                 KlineRequest({r.code, "1"}, kPeriod1Min, n, o), false);
          }
          // The live minutes are asked for the requested code, and only once its series holds a
          // first minute to start from.
          auto series = dataSource.objectSeries.find(request.code);
          if (series != dataSource.objectSeries.end() && !series->second.lines.empty() &&
              !series->second.lines[0].empty()) {
            // Times are in seconds. Without getPrefix the minute request left out the minutes
            // before the session, so the start moves back by prefixmin minutes: a first minute of
            // 09:30 with prefixmin 15 asks from 09:15.
            int64_t from = series->second.lines[0].front().time;
            if (!o.getPrefix)
              from -= 60 * static_cast<int64_t>(dataSource.GetMarketInfo(request.code).prefixmin);
            Send(request.code, kReqLiveMinute,
                 LiveMinuteRequest(request.code, static_cast<int32_t>(from)), true);
          }
        } else if (NoCaseEqual(r.code, MainCode()) && after != before) {
          // Only a later push that lengthened the main security's series gets here. The refresh
          // flag keeps the auxiliary subscriptions running while the one-shot data is asked for
          // again.
          RequestAuxiliaryData(dataSource.period, true);
          OnSeriesGrown();
        }
        OnRawData(request, r.data, r.code);
      }
      return;
    }
    case kReqMinHistory:
    case kReqKline:
    case kReqLiveMinute: {
      lastDataTick = win::GetTickCount();
      // Set before the columns are checked, so a history answer without usable rows also ends the
      // history step.
      if (request.kind == kReqMinHistory && o.multiDayTrend) o.trendHistoryDone = 1;
      if (!BindNested(reader)) return;
      for (int row = 0; row < rows; ++row) {
        const NestedRow r = ReadNested(table, reader, row);
        if (!r.code.empty() && r.data) {
          // Bars are parsed only outside the time trend and minute history only inside it, so an
          // answer that crosses a change of period leaves the series alone.
          if (request.kind == kReqKline && dataSource.period != kPeriodTrend) {
            const int before = dataSource.GetDataCount();
            ParseKline(r.code, r.data, clear);
            // The first answer fills the series and triggers nothing; a push that adds a bar to
            // the main security re-requests the auxiliary data.
            if (!clear && NoCaseEqual(r.code, MainCode()) && dataSource.GetDataCount() != before) {
              RequestAuxiliaryData(dataSource.period, true);
              OnSeriesGrown();
            }
          } else if (request.kind == kReqMinHistory && dataSource.period == kPeriodTrend && clear) {
            ParseMinHistory(r.code, r.data);
          }
        }
        // Runs for each row, parsed or not. It is the only thing done with the rows of a
        // live-minute answer here.
        OnRawData(request, r.data, r.code);
      }
      return;
    }
    case kReqBlockInfo: {
      // The old list is emptied before the columns are checked, so an answer without them leaves
      // it empty and blockListLoaded as it was.
      dataSource.watchList.clear();
      static const char* const kColumns[] = {"stockid", "stockname", "stockpath"};
      if (!reader.BindColumns(kColumns, 3)) return;
      for (int row = 0; row < rows; ++row) {
        WatchEntry e{reader.GetString(0, row), reader.GetString(1, row), reader.GetString(2, row)};
        // An entry needs an id and a name; the path may be empty.
        if (!e.stockid.empty() && !e.stockname.empty()) dataSource.watchList.push_back(std::move(e));
      }
      // Set for an answer without rows too: an empty list counts as loaded. List and flag are both
      // in place before the command below goes out.
      blockListLoaded = 1;
      // To the object "." of this process ("@"): the empty name would be
      // another process's, posted through the command centre.
      cmd_system::CmdInvokeProxy proxy(nullptr);
      proxy.SendCommand("@", ".", "OnCommand_UpdateBlockInfo", nullptr, nullptr,
                        cmd_system::CmdInvokeProxy::kInfinite);
      return;
    }
    case kReqIndiceQuery: {
      static const char* const kColumns[] = {"name",     "parameter", "inditype", "attrib",
                                             "extranum", "extradata", "export"};
      if (!reader.BindColumns(kColumns, 7)) return;
      for (int row = 0; row < rows; ++row) {
        const std::string name = reader.GetString(0, row);
        const std::string parameter = reader.GetString(1, row);
        const int type = table_get_int(table, row, reader.GetColumn(2));
        const int attrib = table_get_int(table, row, reader.GetColumn(3));
        // The claimed count is limited to the size of `words`, and ReadCellWords then says how
        // many were really read.
        const int extra = std::clamp(table_get_int(table, row, reader.GetColumn(4)), 0, kExtraWords);
        int32_t words[kExtraWords] = {};
        const int read = ReadCellWords(table, row, reader.GetColumn(5), words, extra);
        std::vector<float> values(static_cast<size_t>(read));
        // The words hold float bits, so they are copied and not converted: 0x3F800000 becomes 1.0.
        // With nothing read the vector is empty and the copy is skipped.
        if (read > 0) std::memcpy(values.data(), words, static_cast<size_t>(read) * sizeof(float));
        dataSource.library.SetIndiceParams(name, parameter, attrib, type);
        dataSource.library.SetIndiceExtra(values, name);
        if (table_t* outputs = table_get_table(table, row, reader.GetColumn(6)))
          ParseIndiceOutputs(name, outputs);
      }
      return;
    }
    case kReqIndiceData: {
      // The row's code is not used: the indicator is the one asked for.
      static const char* const kColumns[] = {"obj", "result", "draw"};
      if (!reader.BindColumns(kColumns, 3)) return;
      for (int row = 0; row < rows; ++row) {
        // Result and drawings are independent: a row with only one of them leaves the other as it
        // was for this indicator.
        if (table_t* t = table_get_table(table, row, reader.GetColumn(1)))
          SetIndiceResult(t, true, request.indice);
        if (table_t* t = table_get_table(table, row, reader.GetColumn(2))) SetIndiceDraw(t, request.indice);
      }
      return;
    }
    case kReqInfoMine: {
      static const char* const kColumns[] = {"obj", "time", "type", "titleid", "titletext"};
      if (!reader.BindColumns(kColumns, 5)) return;
      for (int row = 0; row < rows; ++row) {
        InfoMineRecord mark;
        mark.obj = reader.GetString(0, row);
        mark.time = table_get_int(table, row, reader.GetColumn(1));
        mark.type = table_get_int(table, row, reader.GetColumn(2));
        mark.titleid = static_cast<int32_t>(table_get_int64(table, row, reader.GetColumn(3)));
        mark.titletext = reader.GetString(4, row);
        dataSource.AddInfoMine(mark, mark.time, row == 0);
      }
      return;
    }
    case kReqL2Min: {
      if (!BindNested(reader)) return;
      for (int row = 0; row < rows; ++row) {
        const NestedRow r = ReadNested(table, reader, row);
        // The code only has to be present; ParseL2Min takes no code, so the volumes are not kept
        // by security.
        if (!r.code.empty() && r.data) ParseL2Min(r.data, clear);
      }
      return;
    }
    default: return;
  }
}

// Keeps each numeric cell as 32 raw bits under its column name. The type is not stored, so whoever
// reads a field must know whether it is a float or an integer.
void QorDataman::ParseFinance(const std::string& code, table_t* table) {
  const int rows = table_rows(table);
  const int cols = table_cols(table);
  FinanceFields fields;
  for (int row = 0; row < rows; ++row) {
    // Emptied for each row, so the last row is what remains. A table without rows stores an empty
    // set in place of the earlier one.
    fields.clear();
    for (int col = 0; col < cols; ++col) {
      uint32_t v = 0;
      switch (table_col_type(table, col)) {
        case kTypeShort:
        // A negative value keeps its bit pattern: -1 is stored as 0xFFFFFFFF.
        case kTypeInt: v = static_cast<uint32_t>(table_get_int(table, row, col)); break;
        case kTypeFloat: {
          const float f = table_get_float(table, row, col);
          // Copies the bits and does not convert: 1.0 is stored as 0x3F800000, not as 1.
          std::memcpy(&v, &f, sizeof v);
          break;
        }
        case kTypeUShort:
        case kTypeUInt: v = table_get_uint(table, row, col); break;
        // Goes on to the next column, so a column of another type gets no field at all, not even a
        // zero.
        default: continue;
      }
      fields[table_col_name(table, col)] = v;
    }
  }
  dataSource.finances[code] = std::move(fields);
}

// The list is built aside and moved in at the end, so a table with missing columns leaves the
// indicator's earlier outputs in place. One without rows empties them.
void QorDataman::ParseIndiceOutputs(const std::string& name, table_t* table) {
  static const char* const kColumns[] = {"type", "move", "attrib", "color", "name", "varpos", "attribex"};
  TableReader reader(table);
  if (!reader.BindColumns(kColumns, 7)) return;
  IndiceOutput out;
  out.lineType = 1;
  std::vector<IndiceOutput> list;
  for (int row = 0, rows = reader.GetRows(); row < rows; ++row) {
    out.lineType = static_cast<uint8_t>(table_get_int(table, row, reader.GetColumn(0)) & 0xFF);
    out.move = static_cast<uint8_t>(table_get_int(table, row, reader.GetColumn(1)) & 0xFF);
    out.displayType = static_cast<int16_t>(table_get_int(table, row, reader.GetColumn(2)));
    out.color = static_cast<gdi::COLORREF>(table_get_uint(table, row, reader.GetColumn(3)));
    out.name = reader.GetString(4, row);
    out.varPos = static_cast<int16_t>(table_get_int(table, row, reader.GetColumn(5)));
    out.attribEx = static_cast<int16_t>(table_get_int(table, row, reader.GetColumn(6)));
    list.push_back(out);
  }
  // Creates the description when the library has none under this name yet.
  dataSource.library.descs[name].outputs = std::move(list);
}

}  // namespace qor_chart
