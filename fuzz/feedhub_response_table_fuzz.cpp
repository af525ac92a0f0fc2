// Tables as a quote server may send them, folded into a response table and
// queried: a first buffer, a later one (each a 32-bit length and the bytes)
// and a request text for the queries.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "feedhub/request/request_manager_internal.h"
#include "feedhub/resptable/nested_resp_table_internal.h"
#include "platform/bytes/little_endian.h"

namespace {

// The next length-prefixed block, or null when the input ends first.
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

// A number-keyed table keeps its rows in key order and one index record per
// row, position i for row i; queries and later merges rely on both. Child
// tables of nested cells keep them too.
void CheckKeyOrder(const feedhub::CResponseTable& kept) {
  const int rows = kept.kept() ? table_rows(kept.kept()) : 0;
  if (kept.has_number_index()) {
    const feedhub::NumberKeyIndex& index = *kept.number_index();
    if (index.count() != rows) std::abort();
    for (int r = 0; r < rows; ++r) {
      const int64_t key = feedhub::NumberKeyOfCell(kept.kept(), r, kept.key_column());
      if (index.at(r).value != r || index.at(r).key != key) std::abort();
      if (r > 0 && index.at(r - 1).key > key) std::abort();
    }
  }
  const auto* nested = dynamic_cast<const feedhub::CNestedRespTable*>(&kept);
  if (!nested) return;
  for (int r = 0; r < rows; ++r)
    for (size_t j = 0; j < nested->nested_columns().size(); ++j)
      if (const feedhub::CResponseTable* child = nested->ChildOf(r, static_cast<int>(j)))
        CheckKeyOrder(*child);
}

std::shared_ptr<DSResponse> Response(table_t* t) {
  auto r = std::make_shared<DSResponse>();
  r->data = t;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  table_clean_schema_pool();
  if (size > (1u << 20)) return 0;
  table_t* first = NextTable(data, size);
  if (!first) return 0;
  table_t* later = NextTable(data, size);
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();
  {
    std::unique_ptr<feedhub::CResponseTable> kept = feedhub::CNestedRespTable::ForTable(first);
    feedhub::ExpansionRegistry registry;
    auto r = Response(first);
    if (kept->Init(r) && kept->Insert(&registry, r)) {
      CheckKeyOrder(*kept);
      if (later) kept->Update(Response(later));
      later = nullptr;
      CheckKeyOrder(*kept);
      feedhub::CRequestManager manager;
      std::string path;
      if (feedhub::ToPathForm(text.c_str(), path)) text = path;
      feedhub::ParsedPtr asked = manager.MakeParsedRequst(std::make_shared<feedhub::Request>(text));
      const feedhub::SelectWindow windows[] = {
          {1, 2147483647, 1}, {-3, 3, 1}, {2, 5, 0}, {0, 1, 1}, {-2147483647 - 1, 2147483647, 0}};
      for (const feedhub::SelectWindow& w : windows) {
        DSResponse answer;
        kept->Query(&answer, &asked->conditions(), &w);
        if (answer.data) {
          // Every answer is a whole table that writes out.
          std::string bytes(static_cast<size_t>(table_size(answer.data)), '\0');
          table_tobuff(answer.data, &bytes[0]);
        }
      }
      kept->Size();
    }
  }
  if (later) table_destory(later);
  return 0;
}
