// Reading one block file for page script, and writing the page's groups as
// block files. Texts are GBK; paths are system names (either separator).
// One thread at a time; files are opened through the platform's file layer.
#pragma once

#include <string>

namespace watchlistport {

// The codes of a current block file as a compact JSON array (json_text_internal.h),
// each code trimmed at both ends and followed by "," and the group digit
// when the file's group number (block_file_internal.h) is 1 to 8. The JSON
// literal null when no record is read: another magic or version, a path
// without a separator, or no whole record (a failure the page reads as an
// empty list). False with an empty text when the path is empty or the file
// cannot be opened or read (then also the standard-output line of
// open_failure_internal.h).
bool ReadBlockFile(const std::string& path, std::string* json);

// Writes one block file per member of `groups_json`, a JSON object of arrays
// of strings, in ascending byte order of the member names: only names that
// hold "自选", as the file `folder` + name + ".BLK" (the folder ends with its
// separator). Each string is cut at its first "."; a string without ".",
// one whose part is longer than a record (a cut code would name another
// security) and a non-string are skipped. A name holding "\", "/", ".." or a
// zero byte would leave the folder and is not written (the standard-output
// line; false at the end), nor is a member that is not an array (false at
// the end). False at once, with the standard-output line, when a file
// cannot be created or written: files written before stay. False for text
// that does not parse or is not an object.
bool WriteBlockFiles(const std::string& folder, const std::string& groups_json);

}  // namespace watchlistport
