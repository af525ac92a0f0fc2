#include "platform/win/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file/native_path.h"
#include "platform/text/code_page.h"
#include "platform/win/last_error.h"
#include "platform/win/resource_internal.h"

namespace win {
namespace {

thread_local std::string t_load_error;

// The library whose folder is the module folder of the system.
constexpr char kModuleLibrary[] = "libqor_base.so";

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string OverrideDir(const char* variable) {
  const char* dir = getenv(variable);
  if (!dir || !*dir) return {};
  std::string out = qor_platform::Utf8ToGbk(dir);
  if (out.back() != '/' && out.back() != '\\') out += '/';
  return out;
}

std::string NativeExecutablePath();

// The loader's record of the executable.
link_map* MainProgram() {
  link_map* main_program = nullptr;
  if (void* self = dlopen(nullptr, RTLD_LAZY)) {
    dlinfo(self, RTLD_DI_LINKMAP, &main_program);
    dlclose(self);
  }
  return main_program;
}

// The path in UTF-8 of a loaded module, as the loader knows it.
std::string NativePathOf(const link_map* module) {
  // The loader names the executable as it was started; /proc knows its path.
  if (module == MainProgram() || !module->l_name || !*module->l_name) return NativeExecutablePath();
  std::string path = module->l_name;
  if (path[0] != '/') {
    char* full = realpath(path.c_str(), nullptr);
    if (!full) return {};
    path = full;
    free(full);
  }
  return path;
}

// The path in UTF-8 of the module that holds `address`.
std::string NativeModulePath(const void* address) {
  Dl_info info;
  link_map* module = nullptr;
  if (!dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) || !module) return {};
  return NativePathOf(module);
}

// The loader's record behind a handle of LoadLibrary or GetModuleHandle, or
// null when the handle names no loaded module. A handle is the record itself;
// it is looked for in the loader's list, never followed blindly, and the list
// is walked inside dl_iterate_phdr, which holds it still against loads and unloads.
const link_map* LoadedModule(HMODULE handle) {
  struct Search {
    const link_map* first;
    HMODULE handle;
    const link_map* found;
  } search{MainProgram(), handle, nullptr};
  dl_iterate_phdr(
      [](dl_phdr_info*, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        for (const link_map* m = s->first; m && !s->found; m = m->l_next)
          if (m == s->handle) s->found = m;
        return 1;  // the whole list is walked at the first call
      },
      &search);
  return search.found;
}

std::string NativeExecutablePath() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

bool Exists(const std::string& native) { return access(native.c_str(), F_OK) == 0; }

// Where a library name leads (UTF-8): itself with a folder, else the first folder that has it.
std::string FindLibrary(const char* file_name) {
  std::string native = qor_platform::NativePath(file_name);
  if (native.find('/') != std::string::npos) return native;
  for (const std::string& dir :
       {qor_platform::NativePath(qor_platform::GetExecutableDir()),
        FolderOf(NativeModulePath(reinterpret_cast<const void*>(&LoadLibrary)))}) {
    if (!dir.empty() && Exists(dir + native)) return dir + native;
  }
  return native;  // the loader's own search
}

void NoteLoadError() {
  const char* e = dlerror();
  t_load_error = e ? qor_platform::Utf8ToGbk(e) : std::string();
}

}  // namespace

HMODULE LoadLibrary(const char* file_name) {
  if (!file_name || !*file_name) {
    t_load_error = "no library name";
    return nullptr;
  }
  std::string path = FindLibrary(file_name);
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) NoteLoadError();
  return handle;
}

HMODULE GetModuleHandle(const char* file_name) {
  if (!file_name) return nullptr;
  std::string path = FindLibrary(file_name);
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) {
    NoteLoadError();
    return nullptr;
  }
  dlclose(handle);  // NOLOAD took a reference too
  return handle;
}

BOOL FreeLibrary(HMODULE module) {
  if (!module || dlclose(module) != 0) return FALSE;
  // Unloaded: what it registered must not be found under a handle that a
  // library loaded later may get.
  if (!LoadedModule(module)) qor_platform::detail::ForgetModuleResources(module);
  return TRUE;
}

void* GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  dlerror();
  void* sym = dlsym(module, name);
  if (!sym) NoteLoadError();
  return sym;
}

DWORD GetModuleFileName(HMODULE module, char* file_name, DWORD size) {
  std::string path;
  if (!module) {
    path = NativeExecutablePath();
  } else if (const link_map* m = LoadedModule(module)) {
    path = NativePathOf(m);
  }
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  path = qor_platform::Utf8ToGbk(path);
  if (!file_name || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() >= size) {
    std::memcpy(file_name, path.data(), size - 1);
    file_name[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(file_name, path.c_str(), path.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

}  // namespace win

namespace qor_platform {

using namespace win;  // this file's own helpers of the win layer

void* ModuleBaseAddress(const void* address) {
  Dl_info info;
  if (!address || !dladdr(address, &info)) return nullptr;
  return info.dli_fbase;
}

win::HMODULE ModuleHandleOf(const void* address) {
  Dl_info info;
  link_map* module = nullptr;
  if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP))
    return nullptr;
  return module;
}

std::string GetExecutablePath() { return Utf8ToGbk(NativeExecutablePath()); }

std::string GetExecutableDir() {
  std::string dir = OverrideDir("QOR_EXE_DIR");
  return dir.empty() ? FolderOf(GetExecutablePath()) : dir;
}

std::string GetModulePath(const void* address) {
  return Utf8ToGbk(address ? NativeModulePath(address) : NativeExecutablePath());
}

std::string GetModuleDir(const void* address) {
  if (!address) return GetExecutableDir();
  std::string path = GetModulePath(address);
  if (path.empty()) return {};
  std::string dir = FolderOf(path);
  if (path.compare(dir.size(), std::string::npos, kModuleLibrary) == 0) {
    std::string over = OverrideDir("QOR_MODULE_DIR");
    if (!over.empty()) return over;
  }
  return dir;
}

std::string GetLoadError() { return t_load_error; }

}  // namespace qor_platform
