// Tables from fuzzed buffers through the formula runtime's data path: the
// conversion of each into field buffers, their stores into one cache (merged
// with what earlier tables left), and reads over ranges the input picks,
// with the element and nested columns extracted. Input: a period byte, then
// up to four tables, each a 32-bit length and its buffer, then read bounds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formula/runtime/field_cache_internal.h"
#include "formula/runtime/mem_block.h"
#include "formula/runtime/response_table_internal.h"
#include "platform/bytes/little_endian.h"

namespace {

table_t* NextTable(const uint8_t*& data, size_t& size) {
  if (size < 4) return nullptr;
  uint32_t length = qor_platform::LoadLE32(data);
  data += 4;
  size -= 4;
  if (length > size) length = static_cast<uint32_t>(size);
  table_t* t = table_frombuff(data, static_cast<int>(length));
  data += length;
  size -= length;
  return t;
}

int32_t NextInt(const uint8_t*& data, size_t& size) {
  if (size < 4) return -1;
  const int32_t v = static_cast<int32_t>(qor_platform::LoadLE32(data));
  data += 4;
  size -= 4;
  return v;
}

// Every cached field keeps one element per time of its span.
void CheckEntry(const qor_formula::CacheEntry& entry) {
  for (size_t i = 1; i < entry.times.size(); ++i)
    if (entry.times[i - 1] >= entry.times[i]) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const DataPeriod kPeriods[] = {kPeriodTick, kPeriodIntraday, kPeriod1Min, kPeriodDay};
  const DataPeriod period = kPeriods[data[0] % 4];
  ++data;
  --size;
  qor_formula::FieldCache cache;
  std::vector<std::string> seen;
  for (int n = 0; n < 4; ++n) {
    table_t* table = NextTable(data, size);
    if (!table) break;
    std::vector<std::string> names, codes;
    std::vector<qor_formula::ObjectFields> objects;
    if (qor_formula::ParseResponseTable(names, objects, table, codes)) {
      if (names.size() > 64) names.resize(64);
      for (size_t i = 0; i < objects.size() && i < 8; ++i) {
        int32_t pos = -1;
        qor_formula::Cache::SetData(pos, cache, 4001, period, codes[i], names, objects[i],
                                    objects[i].times.empty() ? -1 : objects[i].times.front());
        seen.push_back(codes[i]);
      }
      seen.insert(seen.end(), names.begin(), names.end());
    }
    table_destory(table);
  }
  for (const auto& object : cache.groups[4001])
    for (const auto& entry : object.second) CheckEntry(entry.second);
  const int32_t start = NextInt(data, size), end = NextInt(data, size);
  for (const auto& object : cache.groups[4001]) {
    for (const auto& entry : object.second) {
      for (const auto& field : entry.second.fields) {
        qor_formula::DataRange range;
        range.startTime = start;
        range.endTime = end;
        range.type = qor_formula::_FieldData::kWithTimes;
        qor_formula::FieldBufferPtr buffer =
            qor_formula::Cache::GetData(cache, 4001, period, object.first, field.first, range);
        if (!buffer) continue;
        if (buffer->single && buffer->single->values) {
          MemBlock* copy = qor_formula::CopyMemBlock(buffer->single->values, range.count, range.start);
          qor_formula::DeleteMemBlock(copy);
        }
        if (buffer->array) qor_formula::GetArraySubField(buffer, static_cast<uint32_t>(start) % 8);
      }
    }
  }
  return 0;
}
