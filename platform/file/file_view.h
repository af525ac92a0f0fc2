// A read-only view of part of an open file, mapped into memory: bytes of the
// file read in place, without copying them into a buffer first.
//
// The view lives until Unmap, the next Map or the object's end; the file may
// be closed before that. A file that another program shortens below a mapped
// part makes reading that part fault, so callers map files that they open
// sharing reading only. Used on one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file/file.h"
#include "qor_platform_export.h"

namespace qor_platform {

class QOR_PLATFORM_API FileView {
 public:
  FileView() = default;
  ~FileView();
  FileView(FileView&& other) noexcept;
  FileView& operator=(FileView&& other) noexcept;
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  // Maps `length` bytes of `file` from `offset`, which need not lie on a page
  // boundary; an earlier view is unmapped first. The file must be open for
  // reading (ERROR_ACCESS_DENIED), and the bytes must lie inside it
  // (ERROR_HANDLE_EOF): a view never reaches past the file's end. A length of
  // 0 maps nothing and succeeds. False with the last error set.
  bool Map(const win::File& file, uint64_t offset, size_t length);
  void Unmap();

  // The mapped bytes; null and 0 when nothing is mapped.
  const unsigned char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void* base_ = nullptr;  // the mapping, from the page that holds the first byte
  size_t mapped_ = 0;     // bytes of the mapping from base_
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace qor_platform
