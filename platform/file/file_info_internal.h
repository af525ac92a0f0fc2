// The attributes, size and times of a Linux path, as win::GetFileAttributesEx
// reports them, for callers that already know whether the path is a link
// (a directory listing reads it from the entry) and so spare a look-up.
#pragma once

#include <string>

#include "platform/file/file_ops.h"

namespace qor_platform {

enum class LinkKnown { kUnknown, kLink, kNotLink };

// One look-up of what `native` leads to (a link is followed), and a second
// only when `link` is kUnknown. False with the last error set when it leads
// nowhere (a dangling link included).
bool FileInfoOf(const std::string& native, LinkKnown link, win::FileInfo* info);

}  // namespace qor_platform
