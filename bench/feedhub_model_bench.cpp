// Request strings and the table of pending requests.
// - parse_canonical: parsing and the canonical form of request texts of the
//   views' shapes, against two floors: the same texts cut at "&" and "=" with
//   strtok (the split any parser makes), and their bare copy;
// - pending_query, pending_merge: the covering pending requests of an asked
//   one among 1,000 and 10,000, and the merge decision, against a scan of
//   every pending request with our own covering test (a complexity check:
//   the table's index must keep ours from growing with the table as the scan
//   does, not a competitor).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "feedhub/request/request_manager_internal.h"

namespace {

// Texts of the shapes the views send: K-line and time-trend templates filled
// in, quotes with fields, key and path forms.
const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> v;
    char text[512];
    for (int i = 0; i < 256; ++i) {
      std::snprintf(text, sizeof text,
                    "service=quote&type=kline&k_period=%d&k_split=0&where=obj=SH%06d&start=-%d&count=%d"
                    "&response_times=-1&response_mode=0",
                    i % 9, 600000 + i, 100 + i, 100 + i);
      v.push_back(text);
      std::snprintf(
          text, sizeof text,
          "/quote/min?where=obj=SZ%06d;time>=2013031%d093000;time<=2013031%d150000&field=time,price,"
          "volume,amount&response_times=-1",
          i, i % 10, i % 10);
      v.push_back(text);
      std::snprintf(
          text, sizeof text,
          "service=quote&type=snapshot&field=obj,name,last,open,high,low,volume&where=obj=SH%06d,"
          "SZ%06d&cache_timeout=30",
          600000 + i, i);
      v.push_back(text);
    }
    return v;
  }();
  return texts;
}

void ParseQor(benchmark::State& state) {
  std::string path, canonical;
  for (auto _ : state) {
    for (const std::string& t : Texts()) {
      feedhub::Request r(feedhub::ToPathForm(t.c_str(), path) ? path : t);
      benchmark::DoNotOptimize(r.Parse());
      r.ToCanonical(canonical);
      benchmark::DoNotOptimize(canonical.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Texts().size()));
}

// The same texts cut at "&" with strtok, each segment at its "=".
void ParseStrtok(benchmark::State& state) {
  std::vector<char> buffer(1024);
  for (auto _ : state) {
    for (const std::string& t : Texts()) {
      std::memcpy(buffer.data(), t.c_str(), t.size() + 1);
      size_t segments = 0;
      for (char* s = std::strtok(buffer.data(), "&"); s; s = std::strtok(nullptr, "&")) {
        char* equals = std::strchr(s, '=');
        if (equals) *equals = 0;
        ++segments;
      }
      benchmark::DoNotOptimize(segments);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Texts().size()));
  state.SetLabel("floor");
}

void ParseFloor(benchmark::State& state) {
  std::vector<char> buffer(1024);
  for (auto _ : state) {
    for (const std::string& t : Texts()) {
      std::memcpy(buffer.data(), t.c_str(), t.size() + 1);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Texts().size()));
  state.SetLabel("floor");
}

// n pending quote requests of one service key, each for codes of its own.
struct Pending {
  explicit Pending(int n) {
    char text[256];
    for (int i = 0; i < n; ++i) {
      std::snprintf(text, sizeof text,
                    "/quote/snap?field=obj,last,vol&where=obj=C%05d,D%05d&start=1&count=0", i, i);
      feedhub::ParsedPtr p = manager.MakeParsedRequst(std::make_shared<feedhub::Request>(text));
      manager.table().Add(p);
      list.push_back(p);
    }
    // One asked request per pending one: a code of it, fewer fields.
    for (int i = 0; i < 64; ++i) {
      std::snprintf(text, sizeof text, "/quote/snap?field=obj,last&where=obj=C%05d", (i * 7919) % n);
      asked.push_back(manager.MakeParsedRequst(std::make_shared<feedhub::Request>(text)));
    }
  }
  feedhub::CRequestManager manager;
  std::vector<feedhub::ParsedPtr> list;
  std::vector<feedhub::ParsedPtr> asked;
};

Pending& PendingOf(int n) {
  static Pending thousand(1000), ten_thousand(10000);
  return n == 1000 ? thousand : ten_thousand;
}

void QueryQor(benchmark::State& state) {
  Pending& p = PendingOf(static_cast<int>(state.range(0)));
  std::vector<feedhub::ParsedPtr> found;
  size_t i = 0;
  for (auto _ : state) {
    found.clear();
    benchmark::DoNotOptimize(p.manager.table().Query(found, p.asked[i++ % p.asked.size()]));
  }
  state.SetItemsProcessed(state.iterations());
}

void QueryLinear(benchmark::State& state) {
  Pending& p = PendingOf(static_cast<int>(state.range(0)));
  std::vector<feedhub::ParsedPtr> found;
  size_t i = 0;
  for (auto _ : state) {
    found.clear();
    const feedhub::ParsedPtr& r = p.asked[i++ % p.asked.size()];
    for (const feedhub::ParsedPtr& m : p.list)
      if (feedhub::IsCoveredBy(r->conditions(), m->conditions())) found.push_back(m);
    benchmark::DoNotOptimize(found.size());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("complexity check");
}

// Each asked request is absorbed by its pending one: the table stays as it is.
void MergeQor(benchmark::State& state) {
  Pending& p = PendingOf(static_cast<int>(state.range(0)));
  std::vector<feedhub::ParsedPtr> related;
  feedhub::ParsedPtr to_send;
  size_t i = 0;
  for (auto _ : state) {
    related.clear();
    benchmark::DoNotOptimize(p.manager.MergeOrAdd(related, p.asked[i++ % p.asked.size()], to_send));
  }
  state.SetItemsProcessed(state.iterations());
}

// The same decision from a scan: the covering pending requests, absorbed
// when exactly one covers.
void MergeLinear(benchmark::State& state) {
  Pending& p = PendingOf(static_cast<int>(state.range(0)));
  std::vector<feedhub::ParsedPtr> covering;
  size_t i = 0;
  for (auto _ : state) {
    covering.clear();
    const feedhub::ParsedPtr& r = p.asked[i++ % p.asked.size()];
    for (const feedhub::ParsedPtr& m : p.list)
      if (feedhub::IsCoveredBy(r->conditions(), m->conditions())) covering.push_back(m);
    benchmark::DoNotOptimize(covering.size() == 1);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("complexity check");
}

}  // namespace

BENCHMARK(ParseQor)->Name("parse_canonical/qor");
BENCHMARK(ParseStrtok)->Name("parse_canonical/strtok_split");
BENCHMARK(ParseFloor)->Name("parse_canonical/floor_copy");
BENCHMARK(QueryQor)->Name("pending_query/qor")->Arg(1000)->Arg(10000);
BENCHMARK(QueryLinear)->Name("pending_query/linear_covered")->Arg(1000)->Arg(10000);
BENCHMARK(MergeQor)->Name("pending_merge/qor")->Arg(1000)->Arg(10000);
BENCHMARK(MergeLinear)->Name("pending_merge/linear_covered")->Arg(1000)->Arg(10000);
