// Indicator results and drawings of the chart data manager: each output line
// of a result table with its starting bar offset, replaced whole (the
// server's answers) or extended from an offset (runs that push), and the
// drawing instructions with their texts and points.
#include <algorithm>
#include <cstring>

#include "plugin_view/chart/table_reader.h"
#include "plugin_view/chart_data/chart_log.h"
#include "plugin_view/chart_data/dataman.h"

namespace qor_chart {

namespace {

// A column is tested against these codes before its cells are read, so one of another type is
// passed over and not misread as floats or nested tables.
constexpr int kTypeFloat = 5;  // 'f'
constexpr int kTypeTable = 8;  // 't'

}  // namespace

// Row i of the table describes output line i through a nested one-row table of name, offset and
// value. The entry for the title is created before the table is checked, so a refused table still
// leaves an entry behind, with its earlier lines untouched.
void QorDataman::SetIndiceResult(table_t* table, bool replace, const IndiceTitle& title) {
  QorIndiceData& set = dataSource.indiceResults[title];
  if (!table || table_cols(table) != 1 || table_col_type(table, 0) != kTypeTable) return;
  const int rows = table_rows(table);
  if (replace) set.SetLineCount(rows);
  static const char* const kColumns[] = {"name", "offset", "value"};
  for (int i = 0; i < rows; ++i) {
    table_t* inner = table_get_table(table, i, 0);
    if (!inner) continue;
    TableReader reader(inner);
    if (!reader.BindColumns(kColumns, 3) || reader.GetRows() < 1) continue;
    // Appending never adds lines: a row beyond those the set already has is skipped. Only a
    // replacing call sizes the set by the row count.
    if (!replace && static_cast<size_t>(i) >= set.lines.size()) continue;
    const std::string name = reader.GetString(0, 0);
    const int32_t offset = table_get_int(inner, 0, reader.GetColumn(1));
    const int valueColumn = reader.GetColumn(2);
    const unsigned char* values = nullptr;
    int length = 0;
    if (table_col_type(inner, valueColumn) == kTypeFloat) {
      values = static_cast<const unsigned char*>(table_get_buff(inner, 0, valueColumn));
      // The size of the value cell is in bytes, four to a float, so 40 bytes give 10 records. Any
      // other column type leaves length at 0, and a replacing call then empties the line but still
      // stores its offset.
      length = values ? table_col_size(inner, valueColumn) / 4 : 0;
    }
    // The offsets run parallel to the lines and may be shorter; they are padded with 0 so that
    // index k is valid in both.
    if (set.offsets.size() < set.lines.size()) set.offsets.resize(set.lines.size(), 0);
    const size_t k = static_cast<size_t>(i);
    const int32_t prev = k < set.offsets.size() ? set.offsets[k] : 0;
    QorSeries& line = set.lines[k];
    if (replace) {
      set.offsets[k] = offset;
      line.assign(static_cast<size_t>(length), QorFloatData());
    } else {
      // An empty line has no start of its own yet, so it takes the offset of this run.
      if (line.empty()) set.offsets[k] = offset;
      // Records from `offset` on are replaced: at most what the line holds.
      const int64_t drop = static_cast<int64_t>(line.size()) + prev - offset;
      // With 10 records starting at bar 5 the line covers bars 5 to 14. A run from offset 12 gives
      // drop = 10 + 5 - 12 = 3, so 7 records stay and the new ones follow from bar 12. A run from
      // 15 gives 0 and simply continues the line.
      if (drop >= 1) {
        line.resize(line.size() - static_cast<size_t>(std::min<int64_t>(drop, line.size())));
        if (line.empty()) set.offsets[k] = offset;  // what stays starts at `offset`
      }
      line.resize(line.size() + static_cast<size_t>(length), QorFloatData());
    }
    // The new records are the last `length` ones in both modes: from index 0 after a replacement,
    // behind the kept records after an append.
    const size_t first = line.size() - static_cast<size_t>(length);
    for (int v = 0; v < length; ++v) {
      float value;
      // The cell is a plain byte buffer, so each float is copied out and no alignment is assumed.
      std::memcpy(&value, values + 4 * v, sizeof value);
      line[first + static_cast<size_t>(v)].values[0] = value;
    }
    QOR_CHART_LOG(kMessage,
                  "<dataman:%d>(%s)get indice data %s,indiceoffset(%d),offset(%d),length(%d),count(%d)\r\n",
                  Number(), MainCode().c_str(), name.c_str(), prev, offset, length, static_cast<int>(line.size()));
  }
}

void QorDataman::SetIndiceDraw(table_t* table, const IndiceTitle& title) {
  IndiceDrawings& draws = dataSource.indiceDraws[title];
  // The old drawings go before the columns are checked, so a table that lacks one of the eight
  // columns leaves the title with no drawings.
  draws.clear();
  static const char* const kColumns[] = {"type",     "width", "attrib",   "instdata",
                                         "lastcalc", "color", "textdata", "drawdata"};
  TableReader reader(table);
  if (!reader.BindColumns(kColumns, 8)) return;
  static const char* const kText[] = {"text"};
  static const char* const kPoint[] = {"pos", "value", "data"};
  for (int row = 0, rows = reader.GetRows(); row < rows; ++row) {
    IndiceDrawing d;
    d.type = table_get_int(table, row, reader.GetColumn(0));
    d.width = static_cast<int16_t>(table_get_int(table, row, reader.GetColumn(1)));
    d.attrib = static_cast<int16_t>(table_get_int(table, row, reader.GetColumn(2)));
    d.instdata = static_cast<int16_t>(table_get_int(table, row, reader.GetColumn(3)));
    d.lastcalc = static_cast<int16_t>(table_get_int(table, row, reader.GetColumn(4)));
    d.color = table_get_uint(table, row, reader.GetColumn(5));
    // Texts and points are optional: a null nested table, or one without its columns, leaves that
    // list empty and the drawing is still added.
    if (table_t* texts = table_get_table(table, row, reader.GetColumn(6))) {
      TableReader t(texts);
      if (t.BindColumns(kText, 1))
        for (int r = 0, n = t.GetRows(); r < n; ++r) d.texts.push_back(t.GetString(0, r));
    }
    if (table_t* points = table_get_table(table, row, reader.GetColumn(7))) {
      TableReader p(points);
      if (p.BindColumns(kPoint, 3))
        for (int r = 0, n = p.GetRows(); r < n; ++r)
          d.points.push_back(DrawPoint{table_get_int(points, r, p.GetColumn(0)), p.GetFloat(1, r),
                                       table_get_int(points, r, p.GetColumn(2))});
    }
    draws.push_back(std::move(d));
  }
}

}  // namespace qor_chart
