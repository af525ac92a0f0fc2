// What the path value and the helpers ask of the system, in one place.
#pragma once

#include <string>

namespace qor_base {

// The folder of libqor_base.so in the ANSI code page, ending with "/"; empty when unknown.
std::string ModuleFolder();

// Whether a file or folder of that (ANSI, either separator) name exists.
bool PathExists(const std::string& path);

}  // namespace qor_base
