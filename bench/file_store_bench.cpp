// The store's file objects against plain disk files through win::File and
// against bare leveldb puts and gets of the same 64 KB blocks (what the file
// layer costs over its database), with a bare copy as the floor: 1 MB files
// written and read in 64 KB and in 4 KB calls, and 10,000 files of 1 KB.
#include <benchmark/benchmark.h>
#include <leveldb/db.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/storage/qor_file.h"
#include "platform/file/file.h"
#include "platform/file/file_ops.h"

namespace {

using qor_base::CQorFile;

// Both chunk sizes registered at the end divide this evenly: 1,048,576 bytes make 16 calls of
// 65536 or 256 calls of 4096. The loops step by the chunk and do not shorten a last call, so a
// chunk that does not divide the size would read past the end of Bytes().
constexpr size_t kFileSize = 1 << 20;
constexpr size_t kBlock = 65536;
constexpr int kSmallFiles = 10000;
constexpr size_t kSmallSize = 1024;

// One folder for the run, removed at its end: the store lies in its
// "QorFile/", disk files and the bare database beside it.
struct RunFolder {
  RunFolder() {
    // mkdtemp overwrites the six X characters in place, so it is given the string's own writable
    // buffer.
    path = "/tmp/qor_bench_store_XXXXXX";
    if (!mkdtemp(&path[0])) abort();
    // The store's benchmarks call Folder() before their first Open, so that this variable is
    // already set by then.
    setenv("QOR_EXE_DIR", (path + "/").c_str(), 1);
    win::CreateDirectory(path + "/disk");
  }
  ~RunFolder() {
    if (std::system(("rm -rf '" + path + "'").c_str()) != 0) fprintf(stderr, "left %s\n", path.c_str());
  }
  std::string path;
};

// The first call creates the folder and the static object removes it at normal program exit.
// Whichever benchmark runs first, alone or filtered, therefore sets up the folder itself.
const std::string& Folder() {
  static const RunFolder folder;
  return folder.path;
}

// The fixed seed gives the same bytes in every run. They are pseudo-random because such data
// hardly compresses: leveldb compresses its blocks by default, and repetitive data would make its
// side look cheaper.
const std::string& Bytes() {
  static const std::string bytes = [] {
    std::mt19937 rng(7);
    std::string s(kFileSize, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
  }();
  return bytes;
}

// One handle serves all the leveldb benchmarks, since leveldb locks its directory and a second
// Open of it would fail while the first is live. It stays open until the process ends.
leveldb::DB* Bare() {
  static leveldb::DB* db = [] {
    leveldb::Options options;
    options.create_if_missing = true;
    leveldb::DB* opened = nullptr;
    if (!leveldb::DB::Open(options, Folder() + "/bare", &opened).ok()) abort();
    return opened;
  }();
  return db;
}

// Block 3 of "one" gets the key "one#3". The number is not padded, so "one#10" sorts before
// "one#2"; that does not matter here, where keys are only put and looked up singly.
std::string BlockKey(const std::string& name, size_t block) { return name + "#" + std::to_string(block); }

void SetBytes(benchmark::State& state, size_t per_iteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * per_iteration));
}

void FileWriteQor(benchmark::State& state) {
  // Called for its side effect alone: the folder and the environment variable must exist before
  // the store is used.
  Folder();
  const size_t chunk = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    // The object lives for one iteration, so opening the file and whatever its destructor does are
    // timed along with the writes.
    CQorFile f;
    if (!f.Open("bench\\one.bin", CQorFile::modeCreate | CQorFile::modeWrite)) abort();
    for (size_t at = 0; at < kFileSize; at += chunk) f.Write(Bytes().data() + at, chunk);
  }
  SetBytes(state, kFileSize);
}

void FileWriteWinFile(benchmark::State& state) {
  const std::string path = Folder() + "/disk/one.bin";
  const size_t chunk = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    win::File f;
    // CREATE_ALWAYS empties the file left by the previous iteration, so each pass writes the full
    // 1 MB from the start.
    if (!f.Open(path, win::GENERIC_WRITE, win::FILE_SHARE_READ, win::CREATE_ALWAYS)) abort();
    win::DWORD done = 0;
    for (size_t at = 0; at < kFileSize; at += chunk)
      f.Write(Bytes().data() + at, static_cast<win::DWORD>(chunk), &done);
  }
  SetBytes(state, kFileSize);
  state.SetLabel("check: plain files through our file layer, no competitor");
}

// The registered argument is not read here: both rows do the same 16 puts of 64 KB, over the same
// keys in every iteration. Default write options leave sync off, so a put does not wait for the
// disk.
void FileWriteLevelDb(benchmark::State& state) {
  leveldb::DB* db = Bare();
  for (auto _ : state)
    for (size_t block = 0; block < kFileSize / kBlock; ++block)
      db->Put(leveldb::WriteOptions(), BlockKey("one", block),
              leveldb::Slice(Bytes().data() + block * kBlock, kBlock));
  SetBytes(state, kFileSize);
  state.SetLabel("wrapper overhead check");
}

void FileWriteCopy(benchmark::State& state) {
  const size_t chunk = static_cast<size_t>(state.range(0));
  std::unique_ptr<char[]> out(new char[kFileSize]);
  for (auto _ : state) {
    for (size_t at = 0; at < kFileSize; at += chunk)
      std::memcpy(out.get() + at, Bytes().data() + at, chunk);
    // Nothing reads the copy, so without this pair the compiler could drop the memcpy calls and
    // the floor would measure an empty loop.
    benchmark::DoNotOptimize(out.get());
    benchmark::ClobberMemory();
  }
  SetBytes(state, kFileSize);
  state.SetLabel("floor");
}

void FileReadQor(benchmark::State& state) {
  Folder();
  const size_t chunk = static_cast<size_t>(state.range(0));
  {
    // The inner scope destroys the writing object before the first read. This preparation is not
    // timed, but the library may call the function several times while it settles the iteration
    // count, so it has to be repeatable; modeCreate on the same name serves that.
    CQorFile f;
    if (!f.Open("bench\\read.bin", CQorFile::modeCreate | CQorFile::modeWrite)) abort();
    f.Write(Bytes().data(), kFileSize);
  }
  std::unique_ptr<char[]> in(new char[chunk]);
  for (auto _ : state) {
    // A new object per iteration starts again at the beginning of the file; one kept across
    // iterations would have nothing left to read after the first pass.
    CQorFile f;
    if (!f.Open("bench\\read.bin", CQorFile::modeRead)) abort();
    for (size_t at = 0; at < kFileSize; at += chunk) benchmark::DoNotOptimize(f.Read(in.get(), chunk));
  }
  SetBytes(state, kFileSize);
}

void FileReadWinFile(benchmark::State& state) {
  const std::string path = Folder() + "/disk/read.bin";
  const size_t chunk = static_cast<size_t>(state.range(0));
  {
    // As in the store's version, the scope ends the writer's life before the timed opens. It
    // matters here because the file is opened with share mode 0, which admits no other handle
    // meanwhile.
    win::File f;
    win::DWORD done = 0;
    if (!f.Open(path, win::GENERIC_WRITE, 0, win::CREATE_ALWAYS)) abort();
    f.Write(Bytes().data(), kFileSize, &done);
  }
  std::unique_ptr<char[]> in(new char[chunk]);
  for (auto _ : state) {
    win::File f;
    if (!f.Open(path, win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING)) abort();
    win::DWORD done = 0;
    for (size_t at = 0; at < kFileSize; at += chunk)
      f.Read(in.get(), static_cast<win::DWORD>(chunk), &done);
  }
  SetBytes(state, kFileSize);
  state.SetLabel("check: plain files through our file layer, no competitor");
}

void FileReadLevelDb(benchmark::State& state) {
  leveldb::DB* db = Bare();
  for (size_t block = 0; block < kFileSize / kBlock; ++block)
    db->Put(leveldb::WriteOptions(), BlockKey("read", block),
            leveldb::Slice(Bytes().data() + block * kBlock, kBlock));
  // Declared outside the loop so that the string keeps its capacity, and later gets need not
  // allocate 64 KB again.
  std::string value;
  for (auto _ : state)
    for (size_t block = 0; block < kFileSize / kBlock; ++block) {
      db->Get(leveldb::ReadOptions(), BlockKey("read", block), &value);
      benchmark::DoNotOptimize(value.data());
    }
  SetBytes(state, kFileSize);
  state.SetLabel("wrapper overhead check");
}

void FileReadCopy(benchmark::State& state) {
  const size_t chunk = static_cast<size_t>(state.range(0));
  std::unique_ptr<char[]> in(new char[chunk]);
  for (auto _ : state)
    for (size_t at = 0; at < kFileSize; at += chunk) {
      std::memcpy(in.get(), Bytes().data() + at, chunk);
      benchmark::DoNotOptimize(in.get());
      // Each chunk lands in the same buffer, so the barrier stands inside the loop: otherwise all
      // copies but the last could be removed as overwritten.
      benchmark::ClobberMemory();
    }
  SetBytes(state, kFileSize);
  state.SetLabel("floor");
}

// For 7 this gives "small\7.bin". The read benchmarks put "read" in front, which makes the folder
// "readsmall" and keeps their files apart from those of the write benchmarks.
std::string SmallName(int i) { return "small\\" + std::to_string(i) + ".bin"; }

void SmallFilesWriteQor(benchmark::State& state) {
  Folder();
  for (auto _ : state)
    for (int i = 0; i < kSmallFiles; ++i) {
      CQorFile f;
      if (!f.Open(SmallName(i).c_str(), CQorFile::modeCreate | CQorFile::modeWrite)) abort();
      // Starting one byte later for each file makes neighbouring files differ. The last one ends
      // at 9,999 + 1,024 = 11,023, far inside the 1 MB of Bytes().
      f.Write(Bytes().data() + i, kSmallSize);
    }
  SetBytes(state, kSmallFiles * kSmallSize);
}

void SmallFilesWriteWinFile(benchmark::State& state) {
  // Opening a file does not create its parent folder, so this comes first. The paths are also
  // built before the loop, which keeps the string work out of the timing.
  win::CreateDirectory(Folder() + "/disk/small");
  std::vector<std::string> paths;
  for (int i = 0; i < kSmallFiles; ++i)
    paths.push_back(Folder() + "/disk/small/" + std::to_string(i) + ".bin");
  for (auto _ : state)
    for (int i = 0; i < kSmallFiles; ++i) {
      win::File f;
      win::DWORD done = 0;
      if (!f.Open(paths[i], win::GENERIC_WRITE, win::FILE_SHARE_READ, win::CREATE_ALWAYS)) abort();
      f.Write(Bytes().data() + i, kSmallSize, &done);
    }
  SetBytes(state, kSmallFiles * kSmallSize);
  state.SetLabel("check: plain files through our file layer, no competitor");
}

void SmallFilesWriteLevelDb(benchmark::State& state) {
  leveldb::DB* db = Bare();
  for (auto _ : state)
    for (int i = 0; i < kSmallFiles; ++i)
      db->Put(leveldb::WriteOptions(), BlockKey(SmallName(i), 0),
              leveldb::Slice(Bytes().data() + i, kSmallSize));
  SetBytes(state, kSmallFiles * kSmallSize);
  state.SetLabel("wrapper overhead check");
}

void SmallFilesReadQor(benchmark::State& state) {
  Folder();
  // Writes its own files rather than relying on the write benchmark, which a filter may leave out.
  for (int i = 0; i < kSmallFiles; ++i) {
    CQorFile f;
    if (!f.Open(("read" + SmallName(i)).c_str(), CQorFile::modeCreate | CQorFile::modeWrite)) abort();
    f.Write(Bytes().data() + i, kSmallSize);
  }
  char in[kSmallSize];
  for (auto _ : state)
    for (int i = 0; i < kSmallFiles; ++i) {
      CQorFile f;
      if (!f.Open(("read" + SmallName(i)).c_str(), CQorFile::modeRead)) abort();
      benchmark::DoNotOptimize(f.Read(in, kSmallSize));
    }
  SetBytes(state, kSmallFiles * kSmallSize);
}

void SmallFilesReadWinFile(benchmark::State& state) {
  win::CreateDirectory(Folder() + "/disk/readsmall");
  std::vector<std::string> paths;
  for (int i = 0; i < kSmallFiles; ++i) {
    // The path is stored before the file is written because the timed loop opens the same entry,
    // paths[i], again.
    paths.push_back(Folder() + "/disk/readsmall/" + std::to_string(i) + ".bin");
    win::File f;
    win::DWORD done = 0;
    if (!f.Open(paths[i], win::GENERIC_WRITE, 0, win::CREATE_ALWAYS)) abort();
    f.Write(Bytes().data() + i, kSmallSize, &done);
  }
  char in[kSmallSize];
  for (auto _ : state)
    for (int i = 0; i < kSmallFiles; ++i) {
      win::File f;
      win::DWORD done = 0;
      if (!f.Open(paths[i], win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING)) abort();
      f.Read(in, kSmallSize, &done);
    }
  SetBytes(state, kSmallFiles * kSmallSize);
  state.SetLabel("check: plain files through our file layer, no competitor");
}

void SmallFilesReadLevelDb(benchmark::State& state) {
  leveldb::DB* db = Bare();
  // Fills the keys the timed gets look up, with the same shifted contents as the files of the
  // other two variants.
  for (int i = 0; i < kSmallFiles; ++i)
    db->Put(leveldb::WriteOptions(), BlockKey("read" + SmallName(i), 0),
            leveldb::Slice(Bytes().data() + i, kSmallSize));
  std::string value;
  for (auto _ : state)
    for (int i = 0; i < kSmallFiles; ++i) {
      db->Get(leveldb::ReadOptions(), BlockKey("read" + SmallName(i), 0), &value);
      benchmark::DoNotOptimize(value.data());
    }
  SetBytes(state, kSmallFiles * kSmallSize);
  state.SetLabel("wrapper overhead check");
}

}  // namespace

// Arg becomes state.range(0), the bytes per call; any value added must divide kFileSize.
BENCHMARK(FileWriteQor)->Name("FileWrite/qor")->Arg(65536)->Arg(4096);
BENCHMARK(FileWriteWinFile)->Name("FileWrite/win_file")->Arg(65536)->Arg(4096);
BENCHMARK(FileWriteLevelDb)->Name("FileWrite/leveldb")->Arg(65536)->Arg(4096);
BENCHMARK(FileWriteCopy)->Name("FileWrite/copy")->Arg(65536)->Arg(4096);
BENCHMARK(FileReadQor)->Name("FileRead/qor")->Arg(65536)->Arg(4096);
BENCHMARK(FileReadWinFile)->Name("FileRead/win_file")->Arg(65536)->Arg(4096);
BENCHMARK(FileReadLevelDb)->Name("FileRead/leveldb")->Arg(65536)->Arg(4096);
BENCHMARK(FileReadCopy)->Name("FileRead/copy")->Arg(65536)->Arg(4096);
// One iteration covers all 10,000 files, or 10,240,000 bytes, hence milliseconds as the unit.
BENCHMARK(SmallFilesWriteQor)->Name("SmallFilesWrite/qor")->Unit(benchmark::kMillisecond);
BENCHMARK(SmallFilesWriteWinFile)->Name("SmallFilesWrite/win_file")->Unit(benchmark::kMillisecond);
BENCHMARK(SmallFilesWriteLevelDb)->Name("SmallFilesWrite/leveldb")->Unit(benchmark::kMillisecond);
BENCHMARK(SmallFilesReadQor)->Name("SmallFilesRead/qor")->Unit(benchmark::kMillisecond);
BENCHMARK(SmallFilesReadWinFile)->Name("SmallFilesRead/win_file")->Unit(benchmark::kMillisecond);
BENCHMARK(SmallFilesReadLevelDb)->Name("SmallFilesRead/leveldb")->Unit(benchmark::kMillisecond);
