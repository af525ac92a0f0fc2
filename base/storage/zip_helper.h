// ZIP archives of disk files (minizip) and zlib compression of memory blocks.
// Paths are system text (GBK, either separator).
#pragma once

#include <string>
#include <vector>

#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API ZipHelper {
 public:
  // A new archive holding the one file under its name alone.
  static bool ZipFile(const char* archive, const char* file);
  // Adds the files in order, each under its own path (without drive or root);
  // without `create` an existing archive is added to.
  static bool ZipFiles(const char* archive, std::vector<std::string>& files, bool create);

  // Extracts every file entry into `target` keeping its path in the archive.
  // Without `overwrite` an entry is skipped when test + "\" + its name is an
  // existing writable file. An archive with an entry that would land outside
  // the target (an absolute name, a drive, "..") extracts nothing: false.
  static bool UnZipFile(const char* archive, const char* test, const char* target, bool overwrite);
  static bool UnZipFile(unsigned char* data, int size, const char* test, const char* target,
                        bool overwrite);

  // zlib's compress and uncompress (RFC 1950 streams); the zlib status.
  static int ZlibCompress(unsigned char* dest, unsigned long* dest_len, const unsigned char* source,
                          unsigned long source_len);
  static int ZlibUncompress(unsigned char* dest, unsigned long* dest_len, const unsigned char* source,
                            unsigned long source_len);
  // The whole file compressed into a new[] buffer, or null for an empty or
  // unreadable file or data that does not fit in its size + 16 bytes.
  static unsigned char* ZlibCompress(const char* file, int& compressed_len, int& source_len);
};

}  // namespace qor_base
