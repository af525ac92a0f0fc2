// ScanSources with six sources over a scratch tree of 2,040 folders (40
// folders of 50 under the root E:): three sources are found (at the second
// level, at the third and through a wildcard level), three are not. The
// peer walks the same tree to the same depth with std::filesystem, trying
// the same paths in the same order (listings sorted by name, links not
// entered, wildcard levels resolved in turn) and reading the files it finds;
// the floor does the same with the bare POSIX calls. Each case reports the
// file-system calls (name look-ups: the stat family, opens and directory
// reads) of one scan, counted by interposing the C library's functions.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "components/watchlistport/importer_internal.h"
#include "platform/testing/scratch_folder.h"

namespace {

std::atomic<long> g_fs_calls{0};

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The C library's name look-ups, counted and passed on; visible, so that
// the libraries' calls bind here first.
#define COUNTED __attribute__((visibility("default")))
extern "C" {
COUNTED int stat(const char* path, struct stat* st) {
  static auto real = Next<int (*)(const char*, struct stat*)>("stat");
  ++g_fs_calls;
  return real(path, st);
}
COUNTED int lstat(const char* path, struct stat* st) {
  static auto real = Next<int (*)(const char*, struct stat*)>("lstat");
  ++g_fs_calls;
  return real(path, st);
}
COUNTED int fstatat(int dir, const char* path, struct stat* st, int flags) {
  static auto real = Next<int (*)(int, const char*, struct stat*, int)>("fstatat");
  ++g_fs_calls;
  return real(dir, path, st, flags);
}
COUNTED int statx(int dir, const char* path, int flags, unsigned mask, struct statx* sx) {
  static auto real = Next<int (*)(int, const char*, int, unsigned, struct statx*)>("statx");
  ++g_fs_calls;
  return real(dir, path, flags, mask, sx);
}
COUNTED int open(const char* path, int flags, ...) {
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
  va_end(args);
  ++g_fs_calls;
  return real(path, flags, mode);
}
COUNTED int openat(int dir, const char* path, int flags, ...) {
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
  va_end(args);
  ++g_fs_calls;
  return real(dir, path, flags, mode);
}
COUNTED DIR* opendir(const char* path) {
  static auto real = Next<DIR* (*)(const char*)>("opendir");
  ++g_fs_calls;
  return real(path);
}
COUNTED struct dirent* readdir(DIR* dir) {
  static auto real = Next<struct dirent* (*)(DIR*)>("readdir");
  ++g_fs_calls;
  return real(dir);
}
COUNTED struct dirent64* readdir64(DIR* dir) {
  static auto real = Next<struct dirent64* (*)(DIR*)>("readdir64");
  ++g_fs_calls;
  return real(dir);
}
}

namespace {

namespace fs = std::filesystem;

struct SourceSpec {
  const char* name;
  const char* fdir;
  const char* path;
};
// Line text (ftype 3) for all; the wildcard level in the third.
const SourceSpec kSources[] = {
    {"A", "\\ProgA\\", "lists\\a.txt"}, {"B", "", "\\lists\\b.txt"},    {"W", "\\Progs\\App*\\", "c.txt"},
    {"M", "\\Missing\\", "x.txt"},      {"O", "\\Other\\", "y\\z.txt"}, {"P", "", "\\deep\\*.txt"},
};

// The tree, made once in the temporary folder.
struct Tree {
  qor_test::ScratchFolder dir{"qor_scan_bench"};
  Tree() {
    for (int i = 0; i < 40; ++i)
      for (int j = 0; j < 50; ++j) dir.Write("e/d" + Two(i) + "/s" + Two(j) + "/.keep", "");
    dir.Write("e/d05/ProgA/lists/a.txt", "1600000\n");
    dir.Write("e/d10/s20/lists/b.txt", "0000001\n");
    dir.Write("e/d20/Progs/App1/other.txt", "");
    dir.Write("e/d20/Progs/App2/c.txt", "1600001\n");
    std::string xml = "<sources>";
    for (const SourceSpec& s : kSources)
      xml += std::string("<s Name=\"") + s.name + "\" fdir=\"" + s.fdir + "\" ftype=\"3\"><f path=\"" +
             s.path + "\"/></s>";
    dir.Write("imptstk.xml", xml + "</sources>");
    dir.Write("imptstk.ini", "[drives]\nC:=\nD:=\nE:=e\n");
  }
  static std::string Two(int n) { return std::string(1, char('0' + n / 10)) + char('0' + n % 10); }
};

const Tree& TheTree() {
  static const Tree* tree = new Tree;
  return *tree;
}

// The path elements of a finder's path ("\Progs\App*\c.txt": Progs, App*, c.txt).
std::vector<std::string> Elements(const std::string& text) {
  std::vector<std::string> out;
  std::string piece;
  for (char c : text) {
    if (c == '\\') {
      if (!piece.empty()) out.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) out.push_back(piece);
  return out;
}

bool Wild(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// One walk, generic over the calls: List(folder) gives the entries' names
// and whether each is a folder that is no link, sorted; Exists(path); Read(path).
template <class Calls>
struct Walker {
  Calls calls;
  int finds = 0;

  // Resolves elements[at..] under folder; the file found, or "".
  std::string Resolve(const std::string& folder, const std::vector<std::string>& elements, size_t at) {
    const std::string& e = elements[at];
    const bool last = at + 1 == elements.size();
    if (!Wild(e)) {
      const std::string next = folder + "/" + e;
      if (last) return calls.Exists(next) ? next : "";
      return Resolve(next, elements, at + 1);
    }
    for (const auto& [name, is_folder] : calls.List(folder)) {
      if (fnmatch(e.c_str(), name.c_str(), 0) != 0) continue;
      if (last) return folder + "/" + e;  // a directory search finds it
      if (!is_folder) continue;
      std::string found = Resolve(folder + "/" + name, elements, at + 1);
      if (!found.empty()) return found;
    }
    return "";
  }

  void At(const std::string& base) {
    for (const SourceSpec& s : kSources) {
      const std::string found = Resolve(base, Elements(std::string(s.fdir) + s.path), 0);
      if (found.empty()) continue;
      const std::string text = calls.Read(found);
      if (text.size() >= 7 && (text[0] == '0' || text[0] == '1')) ++finds;
    }
  }

  std::vector<std::string> Subfolders(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& [name, is_folder] : calls.List(folder))
      if (is_folder) out.push_back(folder + "/" + name);
    return out;
  }

  // The root is a drive, its own parent: tried twice, as the scan does.
  void Scan(const std::string& root) {
    At(root);
    At(root);
    std::vector<std::string> second = Subfolders(root);
    for (const std::string& base : second) At(base);
    for (const std::string& folder : second)
      for (const std::string& base : Subfolders(folder)) At(base);
  }
};

using Listing = std::vector<std::pair<std::string, bool>>;

struct FilesystemCalls {
  Listing List(const std::string& folder) {
    Listing out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      out.emplace_back(it->path().filename().string(), it->is_directory(ec) && !it->is_symlink(ec));
    std::sort(out.begin(), out.end());
    return out;
  }
  bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
  }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

struct PosixCalls {
  Listing List(const std::string& folder) {
    Listing out;
    if (DIR* d = opendir(folder.c_str())) {
      while (struct dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
          out.emplace_back(e->d_name, e->d_type == DT_DIR);
      closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }
  std::string Read(const std::string& path) {
    std::string text;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
  }
};

void ScanQor(benchmark::State& state) {
  const Tree& tree = TheTree();
  watchlistport::Importer importer(tree.dir.path());
  importer.LoadConfigIfEmpty();
  importer.SetScanRoot("E:");
  long calls = 0;
  size_t finds = 0;
  for (auto _ : state) {
    long before = g_fs_calls;
    benchmark::DoNotOptimize(importer.ScanSources());
    calls = g_fs_calls - before;
    finds = importer.matched_files().size();
  }
  if (finds != 3) state.SkipWithError("the scan should find A, B and W");
  state.counters["fs_calls"] = static_cast<double>(calls);
}

template <class Calls>
void ScanBaseline(benchmark::State& state, const char* kind) {
  const std::string root = TheTree().dir.Path("e");
  long calls = 0;
  int finds = 0;
  for (auto _ : state) {
    Walker<Calls> walker;
    long before = g_fs_calls;
    walker.Scan(root);
    calls = g_fs_calls - before;
    finds = walker.finds;
  }
  if (finds != 3) state.SkipWithError("the walk should find A, B and W");
  state.SetLabel(std::string(kind) + ", " + std::to_string(calls) + " fs calls per scan");
}

void ScanFilesystem(benchmark::State& state) { ScanBaseline<FilesystemCalls>(state, "peer"); }
void ScanPosix(benchmark::State& state) { ScanBaseline<PosixCalls>(state, "floor"); }

BENCHMARK(ScanQor)->Name("scan_sources/qor")->Unit(benchmark::kMillisecond);
BENCHMARK(ScanFilesystem)->Name("scan_sources/filesystem")->Unit(benchmark::kMillisecond);
BENCHMARK(ScanPosix)->Name("scan_sources/posix")->Unit(benchmark::kMillisecond);

}  // namespace
