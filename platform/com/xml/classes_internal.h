// The classes of this layer's XML objects, for the class registry.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/com/class_registry.h"

namespace qor_platform {

using ComClassSink = std::function<void(com::REFCLSID clsid, std::vector<std::u16string> progids,
                                        ComClassFactory factory)>;

// Hands every class (DOM documents, schema caches, XSLT templates, HTTP
// requests, in each published version) to `add`.
void RegisterXmlClasses(const ComClassSink& add);

}  // namespace qor_platform
