// Module paths, the two folder overrides and loading by file name.
#include "platform/win/module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/win/last_error.h"

namespace {

// Names the folder of the built libraries. The address of this object also serves the tests as a
// spot inside the test program itself.
const std::string kRuntime = QOR_RUNTIME_DIR;

// QOR_EXE_DIR is cleared first because it would replace the executable's folder in the last path
// check.
TEST(Module, PathsOfTheExecutableAndOfLibraries) {
  ::unsetenv("QOR_EXE_DIR");
  std::string exe = qor_platform::GetExecutablePath();
  EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "platform_win_module_test");
  EXPECT_EQ(qor_platform::GetModulePath(nullptr), exe);
  EXPECT_EQ(qor_platform::GetModulePath(reinterpret_cast<const void*>(&kRuntime)), exe);  // our own data
  EXPECT_EQ(qor_platform::GetExecutableDir(), exe.substr(0, exe.rfind('/') + 1));

  win::HMODULE platform = win::LoadLibrary((kRuntime + "/libqor_platform.so").c_str());
  ASSERT_NE(platform, nullptr) << qor_platform::GetLoadError();
  // GetModuleDir takes an address inside a module rather than a handle, so a symbol of the library
  // is looked up for it.
  void* version = win::GetProcAddress(platform, "qor_platform_version");
  ASSERT_NE(version, nullptr);
  char resolved[4096];
  // The reported folder has its links resolved, so the expected one must be resolved as well.
  ASSERT_NE(realpath(kRuntime.c_str(), resolved), nullptr);
  EXPECT_EQ(qor_platform::GetModuleDir(version), std::string(resolved) + "/");
  EXPECT_EQ(win::GetProcAddress(platform, "no_such_symbol"), nullptr);
  EXPECT_NE(qor_platform::GetLoadError().find("no_such_symbol"), std::string::npos);
  EXPECT_TRUE(win::FreeLibrary(platform));
  // No module covers address 0x10, and the answer is an empty path.
  EXPECT_EQ(qor_platform::GetModulePath(reinterpret_cast<const void*>(0x10)), "");
}

TEST(Module, FileNamesOfLoadedModules) {
  ::unsetenv("QOR_EXE_DIR");
  char name[4096];
  std::string exe = qor_platform::GetExecutablePath();
  EXPECT_EQ(win::GetModuleFileName(nullptr, name, sizeof name), exe.size());
  // This compares up to the terminator, so it also shows that the buffer was terminated.
  EXPECT_EQ(name, exe);

  char resolved[4096];
  ASSERT_NE(realpath(kRuntime.c_str(), resolved), nullptr);
  std::string library = std::string(resolved) + "/libqor_platform.so";
  win::HMODULE platform = win::LoadLibrary(library.c_str());
  ASSERT_NE(platform, nullptr) << qor_platform::GetLoadError();
  win::DWORD n = win::GetModuleFileName(platform, name, sizeof name);
  // The string is built from the returned length, so a wrong count fails here even if the buffer
  // is right.
  EXPECT_EQ(std::string(name, n), library);
  EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
  // A name longer than the buffer is cut, and says so.
  char small[8];
  // The 8 bytes hold 7 characters and the terminator, yet the result is 8. A result equal to the
  // buffer size thus marks a cut name; a full one returns its length without the terminator.
  EXPECT_EQ(win::GetModuleFileName(platform, small, sizeof small), sizeof small);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), library.substr(0, 7));
  // A handle that names no loaded module is refused, not followed.
  int not_a_module[64] = {};
  EXPECT_EQ(win::GetModuleFileName(not_a_module, name, sizeof name), 0u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_MOD_NOT_FOUND);
  EXPECT_TRUE(win::FreeLibrary(platform));
}

TEST(Module, BaseAddressOfTheModuleHoldingAnAddress) {
  win::HMODULE platform = win::LoadLibrary((kRuntime + "/libqor_platform.so").c_str());
  ASSERT_NE(platform, nullptr) << qor_platform::GetLoadError();
  const void* version = win::GetProcAddress(platform, "qor_platform_version");
  Dl_info info;
  // Unlike many C calls, dladdr returns 0 on failure. Its base address is the independent value to
  // compare with.
  ASSERT_NE(dladdr(version, &info), 0);
  EXPECT_EQ(qor_platform::ModuleBaseAddress(version), info.dli_fbase);
  EXPECT_NE(qor_platform::ModuleBaseAddress(&kRuntime), info.dli_fbase);  // this program's own
  EXPECT_EQ(qor_platform::ModuleBaseAddress(reinterpret_cast<const void*>(0x10)), nullptr);
  // Null has no base address, whereas GetModulePath takes null to mean the executable.
  EXPECT_EQ(qor_platform::ModuleBaseAddress(nullptr), nullptr);
  win::FreeLibrary(platform);
}

TEST(Module, LoadsByBareNameAndBackslashes) {
  // A bare name is found in the executable's folder.
  ::setenv("QOR_EXE_DIR", kRuntime.c_str(), 1);
  win::HMODULE base = win::LoadLibrary("libqor_base.so");
  ASSERT_NE(base, nullptr) << qor_platform::GetLoadError();
  // Looking up the handle is not paired with a release: the single FreeLibrary below answers the
  // single LoadLibrary above.
  EXPECT_EQ(win::GetModuleHandle("libqor_base.so"), base);
  ::unsetenv("QOR_EXE_DIR");
  win::FreeLibrary(base);
  // The separator before the file name is one backslash, which has to be treated as a slash for
  // the file to be found.
  std::string backslashed = kRuntime + "\\libqor_base.so";
  win::HMODULE again = win::LoadLibrary(backslashed.c_str());
  EXPECT_NE(again, nullptr) << qor_platform::GetLoadError();
  win::FreeLibrary(again);
  EXPECT_EQ(win::LoadLibrary("libqor_missing.so"), nullptr);
  EXPECT_FALSE(qor_platform::GetLoadError().empty());
  EXPECT_EQ(win::LoadLibrary(nullptr), nullptr);
}

TEST(Module, FolderOverridesForTests) {
  win::HMODULE base = win::LoadLibrary((kRuntime + "/libqor_base.so").c_str());
  ASSERT_NE(base, nullptr) << qor_platform::GetLoadError();
  const void* inside_base = win::GetProcAddress(base, "qor_base_version");
  const void* inside_platform =
      reinterpret_cast<const void*>(&qor_platform::GetModuleDir);  // in this test
  // Taken before the overrides are set, to show later that they leave this module's folder
  // unchanged.
  std::string platform_dir = qor_platform::GetModuleDir(inside_platform);

  ::setenv("QOR_MODULE_DIR", "/tmp/qor tree/\xE4\xB8\xAD", 1);  // UTF-8 from the environment
  ::setenv("QOR_EXE_DIR", "/tmp/exe", 1);
  // The last character takes three bytes in the UTF-8 variable and two in the GBK result, and the
  // missing final slash is added.
  EXPECT_EQ(qor_platform::GetModuleDir(inside_base), "/tmp/qor tree/\xD6\xD0/");  // GBK inside
  EXPECT_EQ(qor_platform::GetModuleDir(inside_platform), platform_dir);  // only libqor_base's folder
  EXPECT_EQ(qor_platform::GetExecutableDir(), "/tmp/exe/");
  // Null stands for the executable, so QOR_EXE_DIR decides here and not QOR_MODULE_DIR.
  EXPECT_EQ(qor_platform::GetModuleDir(nullptr), "/tmp/exe/");
  ::unsetenv("QOR_MODULE_DIR");
  ::unsetenv("QOR_EXE_DIR");
  char resolved[4096];
  ASSERT_NE(realpath(kRuntime.c_str(), resolved), nullptr);
  // The real folder is back once the variables are gone, so an override must not be remembered
  // from an earlier call.
  EXPECT_EQ(qor_platform::GetModuleDir(inside_base), std::string(resolved) + "/");
  win::FreeLibrary(base);
}

}  // namespace
