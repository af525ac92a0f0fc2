/*
 * Maps a byte range of an open File for reading with mmap. Map drops the earlier view, checks the
 * file and the range, then maps from a page boundary; base_ and mapped_ keep what munmap needs,
 * data_ and size_ what callers see.
 */
#include "platform/file/file_view.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/file/file_error.h"

namespace qor_platform {

FileView::~FileView() { Unmap(); }

FileView::FileView(FileView&& other) noexcept
    : base_(other.base_), mapped_(other.mapped_), data_(other.data_), size_(other.size_) {
  // Emptied so that only one object unmaps the range.
  other.base_ = nullptr;
  other.mapped_ = 0;
  other.data_ = nullptr;
  other.size_ = 0;
}

FileView& FileView::operator=(FileView&& other) noexcept {
  if (this != &other) {
    Unmap();
    // Unmap has emptied this object, so the swaps leave the other one empty.
    std::swap(base_, other.base_);
    std::swap(mapped_, other.mapped_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }
  return *this;
}

bool FileView::Map(const win::File& file, uint64_t offset, size_t length) {
  Unmap();
  if (!file.IsOpen()) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return false;
  }
  if (!(file.Access() & win::GENERIC_READ)) {
    win::SetLastError(win::ERROR_ACCESS_DENIED);
    return false;
  }
  struct stat st;
  if (fstat(file.Descriptor(), &st) != 0) return win::FailFromErrno(nullptr);
  uint64_t file_size = static_cast<uint64_t>(st.st_size);
  // Compared by subtraction, since offset + length could overflow.
  if (offset > file_size || length > file_size - offset) {
    win::SetLastError(win::ERROR_HANDLE_EOF);
    return false;
  }
  if (length == 0) return true;

  uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  // mmap takes only page-aligned offsets: with 4096-byte pages, offset 5000 gives start 4096 and
  // lead 904.
  uint64_t start = offset - offset % page;
  size_t lead = static_cast<size_t>(offset - start);
  void* base =
      mmap(nullptr, lead + length, PROT_READ, MAP_SHARED, file.Descriptor(), static_cast<off_t>(start));
  if (base == MAP_FAILED) return win::FailFromErrno(nullptr);
  base_ = base;
  mapped_ = lead + length;
  data_ = static_cast<const unsigned char*>(base) + lead;
  size_ = length;
  return true;
}

void FileView::Unmap() {
  if (base_) munmap(base_, mapped_);
  base_ = nullptr;
  mapped_ = 0;
  data_ = nullptr;
  size_ = 0;
}

}  // namespace qor_platform
