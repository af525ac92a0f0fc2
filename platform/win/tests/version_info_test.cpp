// Version strings that a library registers while it loads, read back by
// module and by file as GetFileVersionInfo and VerQueryValue give them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/last_error.h"
#include "platform/win/module.h"
#include "platform/win/resource.h"

namespace {

// The first library registers strings while it loads. The second has none, so look-ups in it fail
// with ERROR_RESOURCE_TYPE_NOT_FOUND.
const std::string kVersioned = std::string(QOR_TEST_DIR) + "/libplatform_win_version_library.so";
const std::string kPlain = std::string(QOR_TEST_DIR) + "/libplatform_win_plain_library.so";

std::string Query(const std::vector<char>& block, const char* path, win::UINT* length = nullptr) {
  void* value = nullptr;
  win::UINT n = 0;
  if (!win::VerQueryValue(block.data(), path, &value, &n)) return "<none>";
  if (length) *length = n;
  return std::string(static_cast<const char*>(value), n ? n - 1 : 0);
}

TEST(VersionInfo, ALibraryRegistersItsStringsAtLoad) {
  win::HMODULE module = win::LoadLibrary(kVersioned.c_str());
  ASSERT_NE(module, nullptr) << qor_platform::GetLoadError();
  std::string value;
  ASSERT_TRUE(qor_platform::GetModuleVersionString(module, "MIMEType", &value));
  EXPECT_EQ(value, "application/x-qor-version-test|application/x-qor-other");
  // Registered as "FileDescription": names match without regard to case.
  ASSERT_TRUE(qor_platform::GetModuleVersionString(module, "filedescription", &value));
  EXPECT_EQ(value, "版本测试");
  ASSERT_TRUE(qor_platform::GetModuleVersionString(module, "Empty", &value));
  EXPECT_EQ(value, "");
  // The module has a block of strings but not this name, hence the NAME error. A module with no
  // block gives the TYPE error instead.
  EXPECT_FALSE(qor_platform::GetModuleVersionString(module, "ProductName", &value));
  EXPECT_EQ(win::GetLastError(), win::ERROR_RESOURCE_NAME_NOT_FOUND);

  // The same through the file: the translation names the block of strings.
  win::DWORD handle = 7;
  win::DWORD size = win::GetFileVersionInfoSize(kVersioned.c_str(), &handle);
  ASSERT_GT(size, 0u);
  // It was 7 before the call, so 0 shows that the call wrote it.
  EXPECT_EQ(handle, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(win::GetFileVersionInfo(kVersioned.c_str(), 0, size, block.data()));
  void* translation = nullptr;
  win::UINT length = 0;
  ASSERT_TRUE(win::VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &translation, &length));
  // One pair of 16-bit words, low byte first: the bytes 09 04 read as 0x0409. Written in hex one
  // after the other, the two words make the "040904E4" in the paths below.
  ASSERT_EQ(length, 4u);
  const auto* words = static_cast<const unsigned char*>(translation);
  EXPECT_EQ(words[0] | words[1] << 8, 0x0409);
  EXPECT_EQ(words[2] | words[3] << 8, 0x04E4);
  // clang-format off
  struct { const char* path; const char* value; } cases[] = {
      {"\\StringFileInfo\\040904E4\\MIMEType", "application/x-qor-version-test|application/x-qor-other"},
      {"\\StringFileInfo\\040904e4\\mimetype", "application/x-qor-version-test|application/x-qor-other"},
      {"/StringFileInfo/040904E4/FileDescription", "版本测试"},
      {"\\StringFileInfo\\080404B0\\MIMEType", "<none>"},   // another translation
      {"\\StringFileInfo\\040904E4\\Missing", "<none>"},
      {"\\StringFileInfo\\040904E4", "<none>"},
      {"\\", "<none>"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(Query(block, c.path), c.value) << c.path;
  // Called for the length alone. It counts bytes, as size() does, not the four characters.
  Query(block, "\\StringFileInfo\\040904E4\\FileDescription", &length);
  EXPECT_EQ(length, std::string("版本测试").size() + 1);  // characters with the zero

  // A buffer below the block's size is refused, not overrun.
  std::vector<char> small(size - 1);
  EXPECT_FALSE(win::GetFileVersionInfo(kVersioned.c_str(), 0, size - 1, small.data()));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_TRUE(win::FreeLibrary(module));
}

TEST(VersionInfo, UnloadingForgetsTheStrings) {
  win::HMODULE module = win::LoadLibrary(kVersioned.c_str());
  ASSERT_NE(module, nullptr) << qor_platform::GetLoadError();
  // A second load gives the same handle and adds a reference, so two FreeLibrary calls are needed
  // before the strings go.
  win::HMODULE again = win::LoadLibrary(kVersioned.c_str());
  EXPECT_EQ(again, module);
  EXPECT_TRUE(win::FreeLibrary(again));  // still loaded: the strings stay
  // A null value pointer only asks whether the string exists.
  EXPECT_TRUE(qor_platform::GetModuleVersionString(module, "MIMEType", nullptr));
  EXPECT_TRUE(win::FreeLibrary(module));
  // A library loaded later may get the same handle: it must not inherit them.
  EXPECT_FALSE(qor_platform::GetModuleVersionString(module, "MIMEType", nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_RESOURCE_TYPE_NOT_FOUND);

  win::HMODULE plain = win::LoadLibrary(kPlain.c_str());
  ASSERT_NE(plain, nullptr) << qor_platform::GetLoadError();
  EXPECT_FALSE(qor_platform::GetModuleVersionString(plain, "MIMEType", nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_EQ(win::GetFileVersionInfoSize(kPlain.c_str(), nullptr), 0u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_TRUE(win::FreeLibrary(plain));
  // Reloaded, the library registers anew.
  module = win::LoadLibrary(kVersioned.c_str());
  EXPECT_TRUE(qor_platform::GetModuleVersionString(module, "MIMEType", nullptr));
  EXPECT_TRUE(win::FreeLibrary(module));
}

TEST(VersionInfo, AFileNotLoadedIsLoadedForTheLookUp) {
  // Holds only if earlier tests released each load of this library. Were it still loaded, the
  // check after the size query could not show that the query unloads what it loaded.
  ASSERT_EQ(win::GetModuleHandle(kVersioned.c_str()), nullptr);
  win::DWORD size = win::GetFileVersionInfoSize(kVersioned.c_str(), nullptr);
  EXPECT_GT(size, 0u);
  EXPECT_EQ(win::GetModuleHandle(kVersioned.c_str()), nullptr);  // unloaded again
  // A file that cannot be loaded gives size 0 with the module error, not one of the resource
  // errors.
  EXPECT_EQ(
      win::GetFileVersionInfoSize((std::string(QOR_TEST_DIR) + "/no_such_library.so").c_str(), nullptr),
      0u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_MOD_NOT_FOUND);
}

TEST(VersionInfo, RegistrationRefusesASecondBlockAndNullTexts) {
  // Its address lies in the test program, which lets ModuleHandleOf find the program's own module.
  static const int anchor = 0;
  win::HMODULE self = qor_platform::ModuleHandleOf(&anchor);
  const qor_platform::VersionString bad[] = {{"MIMEType", nullptr}};
  // A refused block must leave nothing behind. If it took the module's place, the block below
  // would be refused and the ProductName look-up would fail.
  EXPECT_FALSE(qor_platform::AddVersionStrings(self, bad, 1));
  // The test program's own block may already be there from an earlier repetition.
  const qor_platform::VersionString good[] = {{"ProductName", "qor"}};
  // The result is ignored for that reason: either way one block exists afterwards, so the next
  // call must fail. The last two arguments replace the default translation, which the library's
  // block shows to be 0x0409 and 0x04E4.
  qor_platform::AddVersionStrings(self, good, 1, 0x0804, 0x03A8);
  EXPECT_FALSE(qor_platform::AddVersionStrings(self, good, 1));
  std::string value;
  ASSERT_TRUE(qor_platform::GetModuleVersionString(self, "ProductName", &value));
  EXPECT_EQ(value, "qor");
}

}  // namespace
