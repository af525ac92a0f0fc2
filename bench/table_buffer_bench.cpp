// table_tobuff and table_frombuff against memcpy of the same bytes and against
// msgpack-c packing and unpacking the same rows.
#include <benchmark/benchmark.h>
#include <msgpack.h>

#include <cstring>
#include <vector>

#include "bench/table_bench_data.h"

namespace {

using namespace qor_bench;

void PackKline(msgpack_packer* pk, table_t* t) {
  msgpack_pack_array(pk, static_cast<size_t>(table_rows(t)));
  for (int r = 0; r < table_rows(t); ++r) {
    msgpack_pack_array(pk, 8);
    msgpack_pack_uint64(pk, table_get_uint64(t, r, 0));
    for (int c = 1; c <= 6; ++c) msgpack_pack_int64(pk, table_get_int64(t, r, c));
    const char* s = table_get_str(t, r, 7);
    size_t n = s ? std::strlen(s) : 0;
    msgpack_pack_str(pk, n);
    msgpack_pack_str_body(pk, s, n);
  }
}

void PackNested(msgpack_packer* pk, table_t* t) {
  msgpack_pack_array(pk, static_cast<size_t>(table_rows(t)));
  for (int r = 0; r < table_rows(t); ++r) {
    msgpack_pack_array(pk, 2);
    msgpack_pack_str(pk, 6);
    msgpack_pack_str_body(pk, table_get_buff(t, r, 0), 6);
    PackKline(pk, table_get_table(t, r, 1));
  }
}

table_t* Build(bool nested) { return nested ? MakeNested(100, 50) : MakeKline(5000); }

void ToBuffQor(benchmark::State& state, bool nested) {
  table_t* t = Build(nested);
  std::vector<uint8_t> out(static_cast<size_t>(table_size(t)));
  for (auto _ : state) {
    out.resize(static_cast<size_t>(table_size(t)));
    table_tobuff(t, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
  table_destory(t);
}

void FromBuffQor(benchmark::State& state, bool nested) {
  table_t* t = Build(nested);
  std::vector<uint8_t> in(static_cast<size_t>(table_size(t)));
  table_tobuff(t, in.data());
  for (auto _ : state) {
    table_t* back = table_frombuff(in.data(), static_cast<int>(in.size()));
    benchmark::DoNotOptimize(back);
    table_destory(back);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
  table_destory(t);
}

// The same bytes, copied: the bound of any writer or reader.
void Memcpy(benchmark::State& state, bool nested) {
  table_t* t = Build(nested);
  std::vector<uint8_t> in(static_cast<size_t>(table_size(t))), out(in.size());
  table_tobuff(t, in.data());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
  table_destory(t);
}

// msgpack-c packing the same rows; the rate counts our buffer's bytes, so the
// rates compare the time for the same rows.
void PackMsgpack(benchmark::State& state, bool nested) {
  table_t* t = Build(nested);
  int64_t bytes = table_size(t);
  msgpack_sbuffer sbuf;
  msgpack_sbuffer_init(&sbuf);
  msgpack_packer pk;
  msgpack_packer_init(&pk, &sbuf, msgpack_sbuffer_write);
  for (auto _ : state) {
    sbuf.size = 0;
    nested ? PackNested(&pk, t) : PackKline(&pk, t);
    benchmark::DoNotOptimize(sbuf.data);
  }
  state.counters["msgpack_bytes"] = static_cast<double>(sbuf.size);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  msgpack_sbuffer_destroy(&sbuf);
  table_destory(t);
}

void UnpackMsgpack(benchmark::State& state, bool nested) {
  table_t* t = Build(nested);
  int64_t bytes = table_size(t);
  msgpack_sbuffer sbuf;
  msgpack_sbuffer_init(&sbuf);
  msgpack_packer pk;
  msgpack_packer_init(&pk, &sbuf, msgpack_sbuffer_write);
  nested ? PackNested(&pk, t) : PackKline(&pk, t);
  msgpack_unpacked result;
  msgpack_unpacked_init(&result);
  for (auto _ : state) {
    size_t off = 0;
    msgpack_unpack_next(&result, sbuf.data, sbuf.size, &off);
    benchmark::DoNotOptimize(result.data.via.array.size);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  msgpack_unpacked_destroy(&result);
  msgpack_sbuffer_destroy(&sbuf);
  table_destory(t);
}

}  // namespace

BENCHMARK_CAPTURE(ToBuffQor, kline, false)->Name("tobuff_kline/qor/5000");
BENCHMARK_CAPTURE(Memcpy, kline, false)->Name("tobuff_kline/memcpy/5000");
BENCHMARK_CAPTURE(PackMsgpack, kline, false)->Name("tobuff_kline/msgpack/5000");
BENCHMARK_CAPTURE(FromBuffQor, kline, false)->Name("frombuff_kline/qor/5000");
BENCHMARK_CAPTURE(Memcpy, kline, false)->Name("frombuff_kline/memcpy/5000");
BENCHMARK_CAPTURE(UnpackMsgpack, kline, false)->Name("frombuff_kline/msgpack/5000");
BENCHMARK_CAPTURE(ToBuffQor, nested, true)->Name("tobuff_nested/qor/100x50");
BENCHMARK_CAPTURE(Memcpy, nested, true)->Name("tobuff_nested/memcpy/100x50");
BENCHMARK_CAPTURE(PackMsgpack, nested, true)->Name("tobuff_nested/msgpack/100x50");
BENCHMARK_CAPTURE(FromBuffQor, nested, true)->Name("frombuff_nested/qor/100x50");
BENCHMARK_CAPTURE(Memcpy, nested, true)->Name("frombuff_nested/memcpy/100x50");
BENCHMARK_CAPTURE(UnpackMsgpack, nested, true)->Name("frombuff_nested/msgpack/100x50");
