// libqor_base.so as a module: loaded, found, used and unloaded.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "base/runtime/module.h"

namespace {

TEST(Module, HandleIsTheBaseOfTheLoadedFile) {
  // dladdr reports the loaded file that contains the function's address, and dli_fbase is where
  // that file is mapped.
  Dl_info info;
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&qor_base::GetModuleHandle), &info), 0);
  EXPECT_EQ(qor_base::GetModuleHandle(), info.dli_fbase);
}

TEST(Module, LoadsMakesTablesAndUnloads) {
  std::string path = std::string(QOR_RUNTIME_DIR) + "/libqor_base.so";
  // RTLD_LOCAL keeps the symbols out of global lookup, so they are fetched through this handle.
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Create = void* (*)(const char*, int, const char*);
  using Destroy = void (*)(void*);
  using Rows = int (*)(void*);
  auto create = reinterpret_cast<Create>(dlsym(lib, "table_create"));
  auto destroy = reinterpret_cast<Destroy>(dlsym(lib, "table_destory"));
  auto rows = reinterpret_cast<Rows>(dlsym(lib, "table_rows"));
  ASSERT_TRUE(create && destroy && rows);
  EXPECT_NE(dlsym(lib, "table_set_alloctor"), nullptr);
  void* t = create("a:i;b:s", 3, "loaded");
  EXPECT_EQ(rows(t), 3);
  // The table must go before dlclose, because destroy points into the library and may not be
  // called once it is unloaded.
  destroy(t);
  EXPECT_EQ(dlclose(lib), 0);
}

}  // namespace
