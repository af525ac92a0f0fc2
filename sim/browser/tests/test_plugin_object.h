// The test plug-in's scriptable object as the benchmark sees it: an NPObject
// whose class's invoke entry calls this virtual Invoke, so that a direct
// virtual call and a call through the browser reach the same function.
#pragma once

#include <cstdint>

#include "platform/npapi/runtime.h"

namespace test_plugin {

class ScriptObject : public npapi::NPObject {
 public:
  virtual ~ScriptObject() = default;
  virtual bool Invoke(npapi::NPIdentifier name, const npapi::NPVariant* args, uint32_t count,
                      npapi::NPVariant* result) = 0;
};

// The MIME types the test plug-in declares, and the one it answers for.
constexpr const char kMimeType[] = "application/x-qor-test-plugin";

}  // namespace test_plugin
