// Whole store files by path, for the XML helpers and the configuration
// paths: reading one, writing one safely, replacing one file with another in
// one step, and asking whether one exists. Paths are named as the file
// object names them (store_name_internal.h); failures to open or write are
// in the file layer's log, as the file object logs them.
#pragma once

#include <string>

namespace qor_base {

// Every byte of the file, zeros included, into `bytes`; false when it cannot
// be opened. Only the low 32 bits of the length count (configuration files
// are far below 4 GiB).
bool ReadStoreFile(const char* path, std::string& bytes);

// Writes `bytes` under path + ".tmp", which then replaces the file in one
// step written through to the disk; false, with the file as it was and no
// ".tmp" left, when a step fails.
bool WriteStoreFile(const char* path, const std::string& bytes);

// Under the store's lock, `from` takes the place of `to` (which may exist)
// and is gone, in one write batch flushed to the disk before true: a failure
// or a crash leaves both as they were or the replacement done. False, logged, when `from` is missing,
// either file is open, or a name is not valid.
bool ReplaceStoreFile(const char* from, const char* to);

// Whether the store holds a file of that name; nothing is logged.
bool StoreFileExists(const char* path);

}  // namespace qor_base
