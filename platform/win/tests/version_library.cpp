// A library that registers version strings while it loads, as a plug-in does.
#include "platform/win/module.h"
#include "platform/win/resource.h"

namespace {

const qor_platform::VersionString kStrings[] = {
    {"MIMEType", "application/x-qor-version-test|application/x-qor-other"},
    {"FileDescription", "版本测试"},
    {"Empty", ""},
};

const bool g_registered = qor_platform::AddVersionStrings(qor_platform::ModuleHandleOf(&g_registered),
                                                          kStrings, sizeof kStrings / sizeof kStrings[0]);

}  // namespace

extern "C" __attribute__((visibility("default"))) int version_library_registered() {
  return g_registered;
}
