// A C stream over a file opened by the file layer, for libraries that read
// and write through FILE* (TinyXML): the name is a system name (GBK, either
// separator) and the open follows the layer's sharing rules, which stay with
// the stream until fclose.
#pragma once

#include <cstdio>
#include <string_view>

#include "qor_platform_export.h"

namespace qor_platform {

enum class StdioAccess {
  kRead,   // an existing file, shared for reading and writing ("rb")
  kWrite,  // created or cut to length 0, shared for reading ("wb")
};

// The stream, which the caller closes with fclose; null with the last error
// set when the file cannot be opened (file_error.h).
QOR_PLATFORM_API FILE* OpenStdioFile(std::string_view name, StdioAccess access);

}  // namespace qor_platform
