// The merge file: a group set handed on to page script through a temporary
// text file (docs/formats/block-file.md): "ver=1.0", then one line per code
// of groups 0 to 8 in order, with "," and the group value when it is 1 to 8.
// Line feeds end the lines. One thread at a time.
#pragma once

#include <string>

#include "components/watchlistport/group_set_internal.h"

namespace watchlistport {

// Writes `set` into a new file of the platform's temporary folder, made
// exclusively and owner-only by the file layer ("sel" and a hex number
// ".TMP": the prefix "selfstock" cut as the system cuts it), and gives its
// path. False, with an empty path and no file left, when no name can be
// made or the file cannot be written.
bool WriteMergeFile(const GroupSet& set, std::string* path);

// Reads the merge file at `path` as a compact JSON array of its lines after
// a first line "ver=1.0" in any case (the JSON literal null when no line
// follows it or the first line is another), then deletes the file. False
// with an empty text when the path is empty or the file cannot be opened or
// read.
bool ReadMergeFile(const std::string& path, std::string* json);

}  // namespace watchlistport
