// Watch lists of 10,000 rows read from other programs' files.
//
// import_<format>/qor: ParseAll of the component's parser for the format
// (ftype 2 sectioned text, 3 line text, 4 key text, 6 numbers) into a fresh
// group set; import_<format>/plain ("floor"): the same file read whole,
// split into its rows (lines; entries for the key text; 32-bit words for
// the numbers) and each row's
// text inserted into a std::unordered_set, with no rule of the format.
//
// read_block/qor: ReadBlockFile of a 10,000-record block file into its JSON
// text; read_block/fread ("floor"): a plain fread loop over the same 16-byte
// records appending each code to the same JSON text by hand.
//
// Files lie under TMPDIR (scripts/bench sets it) and are removed at exit.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <unordered_set>

#include "components/watchlistport/block_files_internal.h"
#include "components/watchlistport/file_parsers_internal.h"

namespace {

constexpr int kRows = 10000;

// The k-th code: Shanghai and Shenzhen in turn.
std::string Digits(int k) {
  char six[8];
  snprintf(six, sizeof six, "%06d", k % 2 ? k : 600000 + k);
  return six;
}
bool Shanghai(int k) { return k % 2 == 0; }

struct TempFile {
  std::string path;
  explicit TempFile(const std::string& bytes) {
    const char* dir = getenv("TMPDIR");
    path = std::string(dir && *dir ? dir : "/tmp") + "/qor_watch_bench_XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) abort();
    close(fd);
  }
  ~TempFile() { unlink(path.c_str()); }
};

std::string QlFile() {
  std::string s = "[自选股]\r\n";
  for (int k = 0; k < kRows; ++k) s += std::string(Shanghai(k) ? "SH," : "SZ,") + Digits(k) + "\r\n";
  return s;
}
std::string TdxFile() {
  std::string s;
  for (int k = 0; k < kRows; ++k) s += (Shanghai(k) ? "1" : "0") + Digits(k) + "\r\n";
  return s;
}
std::string EastMFile() {
  // One key line holds the whole list, each entry ended by ",".
  std::string s = "[SelfSelect]\r\n自选股=";
  for (int k = 0; k < kRows; ++k) s += (Shanghai(k) ? "1." : "0.") + Digits(k) + ",";
  return s + "\r\n";
}
std::string CpsFile() {
  std::string s;
  for (int k = 0; k < kRows; ++k) {
    int32_t n = Shanghai(k) ? 600000 + k : 1000000 + k;
    s.append(reinterpret_cast<const char*>(&n), 4);
  }
  return s;
}
std::string BlockFile() {
  std::string s("\xA6\x00\x51\xFF\x01", 5);
  for (int k = 0; k < kRows; ++k) {
    std::string code = (Shanghai(k) ? "SH" : "SZ") + Digits(k);
    s += code + std::string(16 - code.size(), '\0');
  }
  return s;
}

// The whole file through stdio.
std::string ReadAll(const std::string& path) {
  std::string bytes;
  FILE* f = fopen(path.c_str(), "rb");
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  fclose(f);
  return bytes;
}

void Import(benchmark::State& state, int ftype, std::string (*make)()) {
  TempFile file(make());
  auto parser = watchlistport::MakeFileParser(ftype);
  for (auto _ : state) {
    watchlistport::GroupSet set;
    if (!parser->ParseAll(set, file.path)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(set);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Rows end at any of `ends`: line feeds, and for the key text also commas.
void PlainRows(benchmark::State& state, std::string (*make)(), const char* ends) {
  TempFile file(make());
  for (auto _ : state) {
    std::unordered_set<std::string> codes;
    const std::string bytes = ReadAll(file.path);
    for (size_t start = 0; start < bytes.size();) {
      size_t end = bytes.find_first_of(ends, start);
      if (end == std::string::npos) end = bytes.size();
      codes.insert(bytes.substr(start, end - start));
      start = end + 1;
    }
    benchmark::DoNotOptimize(codes);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  state.SetLabel("floor");
}

void PlainNumbers(benchmark::State& state) {
  TempFile file(CpsFile());
  for (auto _ : state) {
    std::unordered_set<std::string> codes;
    const std::string bytes = ReadAll(file.path);
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
      int32_t n;
      std::memcpy(&n, bytes.data() + at, 4);
      codes.insert(std::to_string(n));
    }
    benchmark::DoNotOptimize(codes);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  state.SetLabel("floor");
}

void ReadBlockQor(benchmark::State& state) {
  TempFile file(BlockFile());
  std::string json;
  for (auto _ : state) {
    if (!watchlistport::ReadBlockFile(file.path, &json)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(json);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void ReadBlockFread(benchmark::State& state) {
  TempFile file(BlockFile());
  std::string json;
  for (auto _ : state) {
    json = "[";
    FILE* f = fopen(file.path.c_str(), "rb");
    char head[5], record[16];
    if (fread(head, 1, 5, f) == 5) {
      while (fread(record, 1, 16, f) == 16) {
        if (json.size() > 1) json += ',';
        json += '"';
        json.append(record, strnlen(record, 16));
        json += '"';
      }
    }
    fclose(f);
    json += "]\n";
    benchmark::DoNotOptimize(json);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  state.SetLabel("floor");
}

}  // namespace

BENCHMARK_CAPTURE(Import, ql, 2, QlFile)->Name("import_ql/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PlainRows, ql, QlFile, "\n")->Name("import_ql/plain")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Import, tdx, 3, TdxFile)->Name("import_tdx/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PlainRows, tdx, TdxFile, "\n")->Name("import_tdx/plain")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Import, eastm, 4, EastMFile)->Name("import_eastm/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PlainRows, eastm, EastMFile, "\n,")
    ->Name("import_eastm/plain")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Import, cps, 6, CpsFile)->Name("import_cps/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainNumbers)->Name("import_cps/plain")->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadBlockQor)->Name("read_block/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadBlockFread)->Name("read_block/fread")->Unit(benchmark::kMicrosecond);
