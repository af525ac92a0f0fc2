// The outputs and draw records of an environment, the result table they make
// and its delivery to the chart objects.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/command/cmd_invoke_proxy.h"
#include "core/value/value.h"
#include "formula/runtime/block_pool_internal.h"
#include "formula/runtime/environment.h"
#include "formula/runtime/formula_manager.h"
#include "formula/runtime/module_log.h"
#include "formula/runtime/result_table.h"

namespace qor_formula {

namespace {

// A description copied into an environment: no values of its own yet.
OutputInfo Description(const OutputInfo& info) {
  OutputInfo copy = info;
  copy.offset = 0;
  // The destructor frees the block of each list entry, so a pointer copied here without a
  // reference would be freed twice.
  copy.block = nullptr;
  return copy;
}

// The first bytes of text into a fixed-width text cell, unterminated when full.
void SetFixedText(table_t* table, int row, int col, const char* text, size_t width) {
  auto* cell = static_cast<char*>(table_get_buff(table, row, col));
  if (!cell) return;
  std::memcpy(cell, text, std::min(std::strlen(text), width));
}

// The translator writes at most 15 bytes and a zero into a name field; a
// script may fill all 16. A longer name matches its cut form.
bool NameMatches(const char (&field)[16], const std::string& name) {
  const size_t length = strnlen(field, sizeof field);
  if (name.size() < length || std::memcmp(field, name.data(), length) != 0) return false;
  // A field of 15 or more bytes may be a cut name, so a longer name with the same start matches
  // it. A short field must match in full: "MA" does not match "MA5". The size test above keeps
  // memcmp inside name.
  return name.size() == length || length >= sizeof field - 1;
}

}  // namespace

std::vector<OutputInfo>* Environment::CurrentOutputs() {
  auto it = outputs_.find(current_object_);
  return it == outputs_.end() ? nullptr : it->second;
}

void Environment::SetOutputInfo(const std::vector<OutputInfo>& infos) {
  for (const std::string& object : settings->objects) {
    // An object that has a list keeps it with the blocks stored so far, so a repeated call does
    // not undo results.
    if (outputs_.count(object)) continue;
    auto* list = new std::vector<OutputInfo>();
    for (const OutputInfo& info : infos) list->push_back(Description(info));
    outputs_.emplace(object, list);
  }
}

void Environment::SetDrawInfo(const std::map<int, _DrawInfo>& draws) {
  if (draws.empty()) return;
  for (const std::string& object : settings->objects)
    if (!draws_.count(object)) draws_.emplace(object, new std::map<int, _DrawInfo>(draws));
}

void Environment::SetOutput(const std::string& name, const VariantMemBlock* data) {
  std::vector<OutputInfo>* list = CurrentOutputs();
  if (!list || IsFirstRun()) return;
  auto it = std::find_if(list->begin(), list->end(),
                         [&](const OutputInfo& info) { return NameMatches(info.name, name); });
  if (it == list->end()) return;
  // The old values go before data is looked at, so a null data clears the output.
  DeleteMemBlock(it->block);
  it->block = nullptr;
  it->offset = 0;
  if (!data) return;
  const int size = MemBlockSize(data);
  const int lookback = dp_offset;
  // With 120 bars and dp_offset 20, the 100 bars from index 20 on are copied. A block no longer
  // than the look-back, such as a single value, is copied whole, as cutting it would leave
  // nothing.
  it->block = size > lookback && lookback > 0 ? CopyMemBlock(data, size - lookback, lookback)
                                              : CopyMemBlock(data, size, 0);
  // Taken on the cut copy, so the offset counts from the first bar kept, not from the look-back.
  if (it->block) it->offset = FirstValidIndex(it->block);
}

void Environment::TakeOutput(const std::string& name, VariantMemBlock* data) {
  const int lookback = dp_offset;
  // A block can be shared only whole. One with look-back bars to drop, or of a type other than
  // double and int64, takes the copying path, and so does null, which clears the output there.
  if (!data || (data->type != kBlockDouble && data->type != kBlockInt64) ||
      (MemBlockSize(data) > lookback && lookback > 0)) {
    SetOutput(name, data);
    return;
  }
  std::vector<OutputInfo>* list = CurrentOutputs();
  if (!list || IsFirstRun()) return;
  auto it = std::find_if(list->begin(), list->end(),
                         [&](const OutputInfo& info) { return NameMatches(info.name, name); });
  if (it == list->end()) return;
  DeleteMemBlock(it->block);
  // The output now holds its own reference, which the next store to this output or the destructor
  // gives back.
  RetainBlock(data);
  it->block = data;
  it->offset = FirstValidIndex(data);
}

void Environment::PreSaveOutputinfo(const OutputInfo& info) {
  if (std::vector<OutputInfo>* list = CurrentOutputs()) {
    list->push_back(Description(info));
    return;
  }
  // The first description creates a list for the configured objects that have none. Later ones
  // find the current object's list and are added to that one alone.
  SetOutputInfo({info});
}

void Environment::PreSaveDrawInfo(int drawkey, const _DrawInfo& info) {
  auto it = draws_.find(current_object_);
  if (it != draws_.end()) {
    // The first record for a drawkey stands; a later one with the same key is ignored.
    it->second->emplace(drawkey, info);
    return;
  }
  SetDrawInfo({{drawkey, info}});
}

void Environment::PreSaveApis(std::vector<std::string> names) {
  for (const std::string& name : names) {
    const FormulaAPIInfo* info = FormulaManager::GetInstance()->GetInfo(name);
    if (!info) {
      QOR_FORMULA_LOG(kMessage, "lua中注册依赖api--%s错误!!", name.c_str());
      // An unknown name ends the loop: names before it stay registered, those after it are not
      // looked at.
      return;
    }
    dependency_apis_.insert(info);
  }
}

table_t* Environment::FormulaResultToTable(std::vector<OutputInfo>* infos) {
  if (!infos || infos->empty()) return nullptr;
  // This changes the member itself, so GetOutUpPos also answers without the earlier out_offset
  // from here on.
  if (GetPeriod() == kPeriodIntraday) out_offset = 0;
  table_t* lines = table_create("result_line:t", static_cast<int>(infos->size()), "result_line");
  if (!lines) return nullptr;
  for (size_t row = 0; row < infos->size(); ++row) {
    const OutputInfo& info = (*infos)[row];
    // Values before start are not sent: with 100 values, out_offset 10 and info.offset 5, start is
    // 15 and m is 85. A missing block or a start past its end gives m = 0, and the line still goes
    // out with its description.
    const int64_t start = static_cast<int64_t>(out_offset) + info.offset;
    const int64_t left = info.block ? MemBlockSize(info.block) - start : 0;
    const int m = left > 0 ? static_cast<int>(left) : 0;
    char schema[160];
    // The value column is one cell of m floats, "value:85f" for 85. As m differs between outputs,
    // each line is a table with its own schema. The column numbers below follow the order of this
    // text.
    std::snprintf(schema, sizeof schema,
                  "valueType:c;move:c;attrib:h;color:i;name:16c;varpos:h;attribex:h;offset:i;value:%df",
                  m);
    table_t* line = table_create(schema, 1, "ResultLine");
    if (!line) continue;
    table_set_int(line, 0, 0, static_cast<int8_t>(info.valueType));
    table_set_int(line, 0, 1, static_cast<int8_t>(info.move));
    table_set_short(line, 0, 2, static_cast<int16_t>(info.attrib));
    table_set_int(line, 0, 3, info.color);
    // A script may fill all 16 bytes without a zero; the 17th gives strlen in SetFixedText its
    // end.
    char name[17] = {};
    std::memcpy(name, info.name, sizeof info.name);
    SetFixedText(line, 0, 4, name, 16);
    table_set_short(line, 0, 5, static_cast<int16_t>(info.varpos));
    table_set_short(line, 0, 6, static_cast<int16_t>(info.attribex));
    table_set_int(line, 0, 7, info.offset);
    if (m > 0) {
      auto* values = static_cast<float*>(table_get_buff(line, 0, 8));
      // Direct reads need real double slots. Other types, and a block with count -1, go through
      // GetMemValue for each value.
      if (values && info.block->type == kBlockDouble && info.block->count != -1) {
        // Doubles straight from their slots: the common case, and the long one.
        const double* from = info.block->data + start;
        for (int j = 0; j < m; ++j) values[j] = static_cast<float>(from[j]);
      } else {
        for (int j = 0; values && j < m; ++j)
          values[j] = static_cast<float>(GetMemValue(info.block, static_cast<int>(start) + j));
      }
    }
    // The outer table takes the line over, so it is not destroyed here.
    table_set_table_raw(lines, static_cast<int>(row), 0, line);
  }
  return lines;
}

table_t* Environment::FormulaDrawToTable(std::map<int, _DrawInfo>* draws) {
  if (!draws || draws->empty()) return nullptr;
  table_t* table =
      table_create("type:i;width:h;attrib:H;instdata:H;lastcalc:h;color:i;textdata:t;drawdata:t",
                   static_cast<int>(draws->size()), "draw_line");
  if (!table) return nullptr;
  int row = 0;
  for (const auto& entry : *draws) {
    const _DrawInfo& draw = entry.second;
    table_set_int(table, row, 0, draw.type);
    table_set_short(table, row, 1, static_cast<int16_t>(draw.width));
    table_set_uint(table, row, 2, static_cast<uint16_t>(draw.attrib));
    table_set_uint(table, row, 3, 65535);
    table_set_short(table, row, 4, static_cast<int16_t>(draw.lastcalc));
    table_set_int(table, row, 5, draw.color);
    // If a nested table cannot be made, its cell is left unset and the row keeps its other
    // columns.
    if (table_t* texts = table_create("text:s", static_cast<int>(draw.texts.size()), "textdata")) {
      for (size_t i = 0; i < draw.texts.size(); ++i)
        table_set_str(texts, static_cast<int>(i), 0, draw.texts[i].c_str(), 0);
      table_set_table_raw(table, row, 6, texts);
    }
    if (table_t* points =
            table_create("pos:i;value:f;data:i", static_cast<int>(draw.points.size()), "drawdata")) {
      for (size_t i = 0; i < draw.points.size(); ++i) {
        const int r = static_cast<int>(i);
        table_set_int(points, r, 0, draw.points[i].pos);
        table_set_float(points, r, 1, static_cast<float>(draw.points[i].value));
        table_set_int(points, r, 2, draw.points[i].data);
      }
      table_set_table_raw(table, row, 7, points);
    }
    ++row;
  }
  return table;
}

table_t* Environment::FormulaOutputsToTable() {
  struct Row {
    const std::string* object;
    table_t* result;
    table_t* draw;
  };
  std::vector<Row> rows;
  for (auto& entry : outputs_) {
    // An object without outputs gets no row, so its draw records are not sent either.
    if (entry.second->empty()) continue;
    table_t* result = FormulaResultToTable(entry.second);
    auto draw = draws_.find(entry.first);
    table_t* draw_table = draw == draws_.end() ? nullptr : FormulaDrawToTable(draw->second);
    rows.push_back({&entry.first, result, draw_table});
  }
  table_t* table = table_create("obj:16c;result:t;draw:t", static_cast<int>(rows.size()), "ScriptIndi");
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i);
    // The rows are built first because the table needs their number. Without a table to take them
    // over, they must be freed here.
    if (!table) {
      table_destory(rows[i].result);
      table_destory(rows[i].draw);
      continue;
    }
    SetFixedText(table, row, 0, rows[i].object->c_str(), 16);
    if (rows[i].result) table_set_table_raw(table, row, 1, rows[i].result);
    if (rows[i].draw) table_set_table_raw(table, row, 2, rows[i].draw);
  }
  return table;
}

void Environment::DropUntaken(uint32_t id) {
  // Both callers hold lock_, which posted_tables_ relies on.
  auto it = posted_tables_.find(id);
  if (it == posted_tables_.end()) return;
  DropResultTable(it->second);
  posted_tables_.erase(it);
}

void Environment::DataUpdate(int, bool) {
  qor_base::AutoLock hold(lock_);
  // Only the current object is checked here, but the table built next covers every object that has
  // outputs.
  if (!outputs_.count(current_object_)) return;
  table_t* table = FormulaOutputsToTable();
  if (!table) return;
  cmd_system::CmdInvokeProxy proxy(nullptr);
  for (const auto& entry : notify_objects_) {
    if (!entry.second.object) continue;
    // A newer result replaces one the chart has not taken yet.
    DropUntaken(entry.first);
    // Each chart gets its own clone under its own id, so one chart's table can be dropped without
    // touching another's.
    const uint32_t table_id = PostResultTable(table_clone(table));
    if (!table_id) continue;
    qor_value::Value name(GetName().c_str(), qor_value::kString);
    qor_value::Value table_value(static_cast<int64_t>(table_id));
    qor_value::Value task(static_cast<int64_t>(entry.first));
    std::vector<qor_value::Value*> params{&name, &table_value, &task};
    if (proxy.PostCommand(entry.second, "OnInvoke_SetIndiceData", &params)) {
      // Remembered so that the next update or RemoveTask can drop this table if it is still
      // waiting.
      posted_tables_[entry.first] = table_id;
    } else {
      // The command was not posted, so the chart will not learn the id and the table would stay
      // behind.
      DropResultTable(table_id);
    }
  }
  table_destory(table);
}

}  // namespace qor_formula
