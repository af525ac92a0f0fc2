// table_tobuff and table_frombuff on K-line bars of 100, 5,000 and 100,000
// rows, with and without a text column, and on a table of nested bar tables.
// The buffer's cell section is the rows transposed to columns, so the floor
// is a plain transpose loop over the same rows (a text cell: its length and
// bytes, or a fresh copy when reading); memcpy of the buffer's bytes stands
// beside it as the bound no transposing codec reaches. The peer is msgpack-c
// packing the same values from plain arrays, and unpacking them.
#include <benchmark/benchmark.h>
#include <msgpack.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/table_bench_data.h"

namespace {

using namespace qor_bench;

// The first seven columns of kKlineSchema, with the same types in the same order, so the bars and
// kline cases differ by the text column alone.
constexpr const char* kBarsSchema = "time:T;open:p;high:p;low:p;close:p;volume:v;amount:v";

// K-line rows without the text column.
table_t* MakeBars(int rows) {
  table_t* t = table_create(kBarsSchema, rows, "bars");
  table_t* full = MakeKline(rows);
  // Copying from a MakeKline table keeps the random values the same as in the kline case; `full`
  // can go once the rows are filled.
  for (int r = 0; r < rows; ++r) table_fill(t, r, full, r);
  table_destory(full);
  return t;
}

// Bars of float prices and double amounts, as a chart's computed tables hold
// them.
table_t* MakeFloats(int rows) {
  table_t* t = table_create("time:i;open:f;high:f;low:f;close:f;volume:d;amount:d", rows, "floats");
  std::mt19937 rng(1);
  for (int r = 0; r < rows; ++r) {
    // The sum is a plain int. At 5,000 rows it ends at 1,700,299,940, and it stays within 32 bits
    // up to about 7.4 million rows.
    table_set_int(t, r, 0, 1700000000 + 60 * r);
    const float base = 10.0f + static_cast<float>(rng() % 2000) / 100.0f;
    for (int c = 1; c <= 4; ++c) table_set_float(t, r, c, base + static_cast<float>(rng() % 50) / 100.0f);
    table_set_double(t, r, 5, static_cast<double>(rng() % 1000000));
    table_set_double(t, r, 6, static_cast<double>(rng()) * 1.5);
  }
  return t;
}

enum class Kind { kKline, kBars, kFloats, kNested };

// The caller owns the table and must pass it to table_destory. For kNested, `rows` counts the
// outer rows, and each holds 50 bars: 100 rows make 5,000 bars, name column included. That case
// leaves the switch by break, so the function ends in a return whatever the kind.
table_t* Build(Kind kind, int rows) {
  switch (kind) {
    case Kind::kKline: return MakeKline(rows);
    case Kind::kBars: return MakeBars(rows);
    case Kind::kFloats: return MakeFloats(rows);
    case Kind::kNested: break;
  }
  return MakeNested(rows, 50);
}

// --- ours -------------------------------------------------------------------

void ToBuffQor(benchmark::State& state, Kind kind) {
  table_t* t = Build(kind, static_cast<int>(state.range(0)));
  std::vector<uint8_t> out(static_cast<size_t>(table_size(t)));
  for (auto _ : state) {
    // The size is asked for again inside the loop because a caller has to size the buffer before
    // writing it, so that cost belongs to the measurement. The resize itself finds the same size
    // and does not reallocate.
    out.resize(static_cast<size_t>(table_size(t)));
    table_tobuff(t, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
  table_destory(t);
}

// The buffer is written once before the loop. Each pass times reading it and destroying the table
// that came back, which is why FromBuffTranspose also frees its block and texts inside its loop.
void FromBuffQor(benchmark::State& state, Kind kind) {
  table_t* t = Build(kind, static_cast<int>(state.range(0)));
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

// --- floor: the same rows transposed by a plain loop ------------------------

// A table's rows as one row-major block, with the columns' layout.
struct Rows {
  int count = 0;
  size_t width = 0;
  std::vector<size_t> offset, size;
  std::vector<bool> text;
  // Text cells in the block are pointers to strings the source table still owns, so the table must
  // outlive this struct. Both users destroy it after their loop.
  std::vector<uint8_t> block;
  size_t header = 0;  // the buffer's bytes before the cells
};

Rows RowsOf(table_t* t) {
  Rows rows;
  rows.count = table_rows(t);
  rows.width = static_cast<size_t>(table_width(t));
  for (int c = 0; c < table_cols(t); ++c) {
    rows.offset.push_back(static_cast<size_t>(table_col_offset(t, c)));
    rows.size.push_back(static_cast<size_t>(table_col_size(t, c)));
    // Type code 7 is treated as text: such a cell holds a char pointer, not the characters, and
    // takes the length-and-bytes path in the functions below.
    rows.text.push_back(table_col_type(t, c) == 7);
  }
  rows.block.resize(static_cast<size_t>(rows.count) * rows.width);
  for (int r = 0; r < rows.count; ++r) {
    // Stepping back from the first cell by its offset gives the start of the row, so one memcpy
    // takes all its cells. This relies on a row being one contiguous run of `width` bytes, and on
    // the table having at least one column.
    const uint8_t* row = static_cast<const uint8_t*>(table_get_buff(t, r, 0)) - rows.offset[0];
    std::memcpy(rows.block.data() + static_cast<size_t>(r) * rows.width, row, rows.width);
  }
  std::vector<uint8_t> buffer(static_cast<size_t>(table_size(t)));
  table_tobuff(t, buffer.data());
  // The four bytes at offset 8 of the buffer hold a position, and the cells begin four bytes after
  // it: a value of 120 there gives a header of 124. If the buffer layout changes, this must change
  // too, or Untranspose reads from the wrong place.
  uint32_t rows_at;
  std::memcpy(&rows_at, buffer.data() + 8, 4);
  rows.header = rows_at + 4;
  return rows;
}

// The cell is read with memcpy because a row's bytes need not be aligned for a pointer. The result
// can be null, which TransposeSize and Transpose count as a text of length 0.
const char* TextAt(const uint8_t* cell) {
  const char* s;
  std::memcpy(&s, cell, sizeof s);
  return s;
}

// With the cell size known at compile time, memcpy can become a single load and store instead of a
// call with a variable length. The source moves by a whole row per step, the output by one cell.
template <size_t N>
void TransposeColumn(const uint8_t* cells, size_t width, int count, uint8_t* out) {
  for (int r = 0; r < count; ++r, cells += width, out += N) std::memcpy(out, cells, N);
}

// Must agree byte for byte with what Transpose steps over, since it sizes that function's output.
// An 8-byte column of 100 rows adds 800 bytes; a 12-byte text adds 16, and a null or empty one
// adds 4.
size_t TransposeSize(const Rows& rows) {
  size_t n = rows.header;
  for (size_t c = 0; c < rows.size.size(); ++c) {
    if (!rows.text[c]) {
      n += static_cast<size_t>(rows.count) * rows.size[c];
      continue;
    }
    for (int r = 0; r < rows.count; ++r) {
      const char* s = TextAt(rows.block.data() + static_cast<size_t>(r) * rows.width + rows.offset[c]);
      n += 4 + (s ? std::strlen(s) : 0);
    }
  }
  return n;
}

// Skips the header without writing it and fills the cells column by column. `out` needs
// TransposeSize(rows) bytes.
void Transpose(const Rows& rows, uint8_t* out) {
  out += rows.header;
  for (size_t c = 0; c < rows.size.size(); ++c) {
    const uint8_t* cells = rows.block.data() + rows.offset[c];
    if (rows.text[c]) {
      for (int r = 0; r < rows.count; ++r, cells += rows.width) {
        const char* s = TextAt(cells);
        uint32_t n = s ? static_cast<uint32_t>(std::strlen(s)) : 0;
        std::memcpy(out, &n, 4);
        if (n) std::memcpy(out + 4, s, n);
        out += 4 + n;
      }
      continue;
    }
    // The size is chosen once per column, outside the row loop, so the common 4- and 8-byte cells
    // run in a tight fixed-size loop.
    switch (rows.size[c]) {
      case 4: TransposeColumn<4>(cells, rows.width, rows.count, out); break;
      case 8: TransposeColumn<8>(cells, rows.width, rows.count, out); break;
      default:
        for (int r = 0; r < rows.count; ++r) {
          std::memcpy(out + static_cast<size_t>(r) * rows.size[c],
                      cells + static_cast<size_t>(r) * rows.width, rows.size[c]);
        }
    }
    // TransposeColumn advances its own copy of the pointer, so the step past the finished column
    // is made here.
    out += static_cast<size_t>(rows.count) * rows.size[c];
  }
}

template <size_t N>
void UntransposeColumn(const uint8_t* in, size_t width, int count, uint8_t* cells) {
  for (int r = 0; r < count; ++r, cells += width, in += N) std::memcpy(cells, in, N);
}

// The reverse: columns into a fresh block of rows, a fresh copy of each text.
void Untranspose(const Rows& rows, const uint8_t* in, uint8_t* block) {
  in += rows.header;
  // Columns have to be read in order: a text column has no fixed length, so where the next one
  // starts is known only after walking all its cells.
  for (size_t c = 0; c < rows.size.size(); ++c) {
    uint8_t* cells = block + rows.offset[c];
    if (rows.text[c]) {
      for (int r = 0; r < rows.count; ++r, cells += rows.width) {
        uint32_t n;
        std::memcpy(&n, in, 4);
        // One byte more than the stored length, for the terminator the buffer does not carry. The
        // block's cell then holds the sole pointer to this copy, which FreeTexts releases. A
        // length of 0 still gives a one-byte empty string.
        char* s = new char[n + 1];
        std::memcpy(s, in + 4, n);
        s[n] = 0;
        std::memcpy(cells, &s, sizeof s);
        in += 4 + n;
      }
      continue;
    }
    const size_t size = rows.size[c];
    switch (size) {
      case 4: UntransposeColumn<4>(in, rows.width, rows.count, cells); break;
      case 8: UntransposeColumn<8>(in, rows.width, rows.count, cells); break;
      default:
        for (int r = 0; r < rows.count; ++r) {
          std::memcpy(cells + static_cast<size_t>(r) * rows.width, in + static_cast<size_t>(r) * size,
                      size);
        }
    }
    in += static_cast<size_t>(rows.count) * size;
  }
}

// For blocks filled by Untranspose, and before the block itself is freed, since the pointers live
// in its cells. Never for Rows::block, whose pointers belong to the table.
void FreeTexts(const Rows& rows, uint8_t* block) {
  for (size_t c = 0; c < rows.size.size(); ++c) {
    if (!rows.text[c]) continue;
    for (int r = 0; r < rows.count; ++r)
      delete[] TextAt(block + static_cast<size_t>(r) * rows.width + rows.offset[c]);
  }
}

void ToBuffTranspose(benchmark::State& state, Kind kind) {
  table_t* t = Build(kind, static_cast<int>(state.range(0)));
  const Rows rows = RowsOf(t);
  std::vector<uint8_t> out(TransposeSize(rows));
  for (auto _ : state) {
    // Recomputed in the loop to match the table_size call in ToBuffQor; with text columns this
    // walks the strings a second time.
    out.resize(TransposeSize(rows));
    Transpose(rows, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
  state.SetLabel("floor");
  table_destory(t);
}

void FromBuffTranspose(benchmark::State& state, Kind kind) {
  table_t* t = Build(kind, static_cast<int>(state.range(0)));
  const Rows rows = RowsOf(t);
  std::vector<uint8_t> in(static_cast<size_t>(table_size(t)));
  // The input comes from table_tobuff, not from Transpose, so both readers get the same bytes and
  // Untranspose depends on the real cell layout.
  table_tobuff(t, in.data());
  for (auto _ : state) {
    // At least one byte is requested, because malloc(0) may return null. The block starts
    // uninitialized; Untranspose writes the cells of all columns.
    auto* block = static_cast<uint8_t*>(std::malloc(rows.block.size() ? rows.block.size() : 1));
    Untranspose(rows, in.data(), block);
    benchmark::DoNotOptimize(block);
    benchmark::ClobberMemory();
    FreeTexts(rows, block);
    std::free(block);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
  state.SetLabel("floor");
  table_destory(t);
}

// --- bound: the same bytes copied --------------------------------------------

void Memcpy(benchmark::State& state, Kind kind) {
  table_t* t = Build(kind, static_cast<int>(state.range(0)));
  std::vector<uint8_t> in(static_cast<size_t>(table_size(t))), out(in.size());
  table_tobuff(t, in.data());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
  state.SetLabel("bound: no transpose");
  table_destory(t);
}

// --- peer: msgpack-c from plain arrays of the same values -------------------

struct Bars {
  std::vector<uint64_t> time;
  std::vector<int64_t> fields[6];  // open, high, low, close, volume, amount
  std::vector<std::string> name;   // empty without the text column
  std::vector<std::string> code;   // nested: each row's code and bars
  // A vector of the enclosing, still incomplete type is allowed since C++17.
  std::vector<Bars> nested;
};

Bars BarsOf(table_t* t) {
  Bars bars;
  // Type code 8 in column 1 marks a table of nested bars. Each row then yields its six code bytes,
  // copied by length as the column has no terminator, and a recursive call on the inner table.
  bool nested = table_col_type(t, 1) == 8;
  for (int r = 0; r < table_rows(t); ++r) {
    if (nested) {
      bars.code.emplace_back(static_cast<const char*>(table_get_buff(t, r, 0)), 6);
      bars.nested.push_back(BarsOf(table_get_table(t, r, 1)));
      continue;
    }
    bars.time.push_back(table_get_uint64(t, r, 0));
    for (int c = 1; c <= 6; ++c) bars.fields[c - 1].push_back(table_get_int64(t, r, c));
    if (table_cols(t) > 7) bars.name.emplace_back(table_get_str(t, r, 7));
  }
  return bars;
}

// A msgpack array states its element count before its elements, so the 2, 7 and 8 here must match
// the values packed after them: a code and its bars, or a time and six fields, plus the name if
// present.
void Pack(msgpack_packer* pk, const Bars& bars) {
  if (!bars.nested.empty()) {
    msgpack_pack_array(pk, bars.nested.size());
    for (size_t r = 0; r < bars.nested.size(); ++r) {
      msgpack_pack_array(pk, 2);
      msgpack_pack_str(pk, 6);
      msgpack_pack_str_body(pk, bars.code[r].data(), 6);
      Pack(pk, bars.nested[r]);
    }
    return;
  }
  const bool text = !bars.name.empty();
  msgpack_pack_array(pk, bars.time.size());
  for (size_t r = 0; r < bars.time.size(); ++r) {
    msgpack_pack_array(pk, text ? 8 : 7);
    msgpack_pack_uint64(pk, bars.time[r]);
    for (const auto& field : bars.fields) msgpack_pack_int64(pk, field[r]);
    if (text) {
      msgpack_pack_str(pk, bars.name[r].size());
      msgpack_pack_str_body(pk, bars.name[r].data(), bars.name[r].size());
    }
  }
}

// The rates count our buffer's bytes, so that they compare the time for the same rows.
void PackMsgpack(benchmark::State& state, Kind kind) {
  table_t* t = Build(kind, static_cast<int>(state.range(0)));
  int64_t bytes = table_size(t);
  const Bars bars = BarsOf(t);
  table_destory(t);
  msgpack_sbuffer sbuf;
  msgpack_sbuffer_init(&sbuf);
  msgpack_packer pk;
  msgpack_packer_init(&pk, &sbuf, msgpack_sbuffer_write);
  for (auto _ : state) {
    // Resetting the size keeps the allocated memory, so growth is paid for in the first pass and
    // later ones write into the same buffer.
    sbuf.size = 0;
    Pack(&pk, bars);
    benchmark::DoNotOptimize(sbuf.data);
  }
  state.counters["msgpack_bytes"] = static_cast<double>(sbuf.size);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  state.SetLabel("peer");
  msgpack_sbuffer_destroy(&sbuf);
}

void UnpackMsgpack(benchmark::State& state, Kind kind) {
  table_t* t = Build(kind, static_cast<int>(state.range(0)));
  int64_t bytes = table_size(t);
  const Bars bars = BarsOf(t);
  table_destory(t);
  msgpack_sbuffer sbuf;
  msgpack_sbuffer_init(&sbuf);
  msgpack_packer pk;
  msgpack_packer_init(&pk, &sbuf, msgpack_sbuffer_write);
  Pack(&pk, bars);
  msgpack_unpacked result;
  msgpack_unpacked_init(&result);
  for (auto _ : state) {
    // The offset returns to 0 so that each pass parses the whole message again.
    // msgpack_unpack_next releases the previous result first, so one destroy after the loop is
    // enough.
    size_t off = 0;
    msgpack_unpack_next(&result, sbuf.data, sbuf.size, &off);
    benchmark::DoNotOptimize(result.data.via.array.size);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  state.SetLabel("peer");
  msgpack_unpacked_destroy(&result);
  msgpack_sbuffer_destroy(&sbuf);
}

void Rows3(benchmark::internal::Benchmark* b) { b->Arg(100)->Arg(5000)->Arg(100000); }

}  // namespace

// Registers both directions for one kind at the three row counts. Memcpy appears under both names,
// so each group of results has its bound beside it.
#define QOR_TABLE_BUFFER_CASES(name, kind)                                                              \
  BENCHMARK_CAPTURE(ToBuffQor, name, kind)->Name("tobuff_" #name "/qor")->Apply(Rows3);                 \
  BENCHMARK_CAPTURE(ToBuffTranspose, name, kind)->Name("tobuff_" #name "/transpose")->Apply(Rows3);     \
  BENCHMARK_CAPTURE(Memcpy, name, kind)->Name("tobuff_" #name "/memcpy")->Apply(Rows3);                 \
  BENCHMARK_CAPTURE(PackMsgpack, name, kind)->Name("tobuff_" #name "/msgpack")->Apply(Rows3);           \
  BENCHMARK_CAPTURE(FromBuffQor, name, kind)->Name("frombuff_" #name "/qor")->Apply(Rows3);             \
  BENCHMARK_CAPTURE(FromBuffTranspose, name, kind)->Name("frombuff_" #name "/transpose")->Apply(Rows3); \
  BENCHMARK_CAPTURE(Memcpy, name, kind)->Name("frombuff_" #name "/memcpy")->Apply(Rows3);               \
  BENCHMARK_CAPTURE(UnpackMsgpack, name, kind)->Name("frombuff_" #name "/msgpack")->Apply(Rows3)

QOR_TABLE_BUFFER_CASES(bars, Kind::kBars);
QOR_TABLE_BUFFER_CASES(kline, Kind::kKline);

// Float and double columns: ours, the transpose and the copy.
BENCHMARK_CAPTURE(FromBuffQor, floats, Kind::kFloats)->Name("frombuff_floats/qor")->Arg(5000);
BENCHMARK_CAPTURE(FromBuffTranspose, floats, Kind::kFloats)->Name("frombuff_floats/transpose")->Arg(5000);
BENCHMARK_CAPTURE(Memcpy, floats, Kind::kFloats)->Name("frombuff_floats/memcpy")->Arg(5000);

// Nested tables: no plain transpose to stand beside them.
BENCHMARK_CAPTURE(ToBuffQor, nested, Kind::kNested)->Name("tobuff_nested/qor")->Arg(100);
// The 100 is the outer row count. Transpose would copy a nested cell as raw bytes without
// following it to its bars, so it has no case here.
BENCHMARK_CAPTURE(Memcpy, nested, Kind::kNested)->Name("tobuff_nested/memcpy")->Arg(100);
BENCHMARK_CAPTURE(PackMsgpack, nested, Kind::kNested)->Name("tobuff_nested/msgpack")->Arg(100);
BENCHMARK_CAPTURE(FromBuffQor, nested, Kind::kNested)->Name("frombuff_nested/qor")->Arg(100);
BENCHMARK_CAPTURE(Memcpy, nested, Kind::kNested)->Name("frombuff_nested/memcpy")->Arg(100);
BENCHMARK_CAPTURE(UnpackMsgpack, nested, Kind::kNested)->Name("frombuff_nested/msgpack")->Arg(100);
