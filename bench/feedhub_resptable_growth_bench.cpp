// Response-table queries of hostile tables and requests at sizes n, 4n and
// 16n: each benchmark reports the growth of the time per query from n to 4n
// and from 4n to 16n, which stays near 4 while the cost is linear in the size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "feedhub/request/request_manager_internal.h"
#include "feedhub/resptable/response_table_internal.h"

namespace {

struct Case {
  table_t* table;
  std::string request;
};

using Maker = Case (*)(size_t n);

std::shared_ptr<DSResponse> Response(table_t* t) {
  auto r = std::make_shared<DSResponse>();
  r->data = t;
  return r;
}

// The bytes of the case: the table's buffer and the request text.
size_t Bytes(const Case& c) { return static_cast<size_t>(table_size(c.table)) + c.request.size(); }

void QueryOnce(feedhub::CResponseTable& kept, const feedhub::ParsedRequst& asked) {
  const feedhub::SelectWindow window;
  DSResponse answer;
  kept.Query(&answer, &asked.conditions(), &window);
  benchmark::DoNotOptimize(answer.data);
}

void Growth(benchmark::State& state, Maker make, size_t n) {
  feedhub::CRequestManager manager;
  std::unique_ptr<feedhub::CResponseTable> kept[3];
  feedhub::ParsedPtr asked[3];
  size_t bytes[3];
  for (int k = 0; k < 3; ++k) {
    Case c = make(n << (2 * k));
    bytes[k] = Bytes(c);
    kept[k] = std::make_unique<feedhub::CResponseTable>();
    auto first = Response(c.table);
    kept[k]->Init(first);
    kept[k]->Insert(nullptr, first);
    asked[k] = manager.MakeParsedRequst(std::make_shared<feedhub::Request>(c.request));
  }
  double seconds[3] = {0, 0, 0};
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      auto start = std::chrono::steady_clock::now();
      QueryOnce(*kept[k], *asked[k]);
      seconds[k] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  state.counters["n_bytes"] = static_cast<double>(bytes[0]);
  state.counters["bytes_4n"] = static_cast<double>(bytes[1]) / static_cast<double>(bytes[0]);
  state.counters["growth_4n"] = seconds[1] / seconds[0];
  state.counters["growth_16n"] = seconds[2] / seconds[1];
}

// One kept row "A" that the key X stands for n times over, and a request
// that asks X n times.
Case RepeatedExpansion(size_t n) {
  table_t* t = table_create("code:s", 1, "q");
  table_col_setkv_value(t, 0, 1, 1);
  table_set_str(t, 0, 0, "A", 1);
  std::string expansion = "X=A";
  std::string request = "/q/a?where=code=X";
  for (size_t i = 1; i < n; ++i) {
    expansion += ",A";
    request += ",X";
  }
  table_col_setkv_string(t, 0, "cache_expand", expansion.c_str());
  return {t, request};
}

// n columns, every one asked by name.
Case ManyFields(size_t n) {
  std::string schema, request = "/q/a?field=";
  for (size_t i = 0; i < n; ++i) {
    const std::string name = "c" + std::to_string(i);
    schema += (i ? ";" : "") + name + ":i";
    request += (i ? "," : "") + name;
  }
  return {table_create(schema.c_str(), 1, "q"), request};
}

}  // namespace

BENCHMARK_CAPTURE(Growth, repeated_expansion, RepeatedExpansion, 256)
    ->Name("growth/qor/repeated_expansion")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Growth, many_fields, ManyFields, 256)
    ->Name("growth/qor/many_fields")
    ->Unit(benchmark::kMillisecond);
