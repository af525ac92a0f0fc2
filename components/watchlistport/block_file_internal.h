// The block file (".BLK"): one watch-list group of the system, as records
// of fixed width after a header; docs/formats/block-file.md gives the bytes.
// Decoding and encoding only: the readers and writers that open files are
// in block_files_internal.h and file_parsers_internal.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes/little_endian.h"

namespace watchlistport {

constexpr uint32_t kBlockMagic = 0xFF5100A6;  // A6 00 51 FF, then version 1
constexpr uint8_t kBlockVersion = 1;
constexpr size_t kBlockRecordBytes = 16;
constexpr uint32_t kOldBlockMagic = 0xFF5100A5;  // A5 00 51 FF, read only
constexpr size_t kOldBlockRecordBytes = 12;

// Files read whole (block files, number files, XML) larger than this are
// refused before any byte is decoded: far beyond any real watch list.
constexpr uint64_t kMaxWatchListFileBytes = 8u << 20;

// The group number of a block file: the first digit 1 to 8 in the text after
// the path's last separator ("\" or "/"; the whole path when that separator
// is its first character or it has none); 0 without one. So 自选股3.BLK is
// group 3 and 自选股.BLK group 0.
int BlockGroupNumber(std::string_view path);

// The text of a record: its bytes up to the first zero (all of them when
// there is none).
std::string_view RecordText(const uint8_t* record, size_t width);

// Reads the header at the cursor and gives the record width of the layout:
// the current one always, the older one only with `accept_old`. False for
// another magic or version (the cursor is then anywhere in the header).
bool ReadBlockHeader(qor_platform::ByteCursor* cursor, bool accept_old, size_t* width);

// The bytes of a current block file holding `codes` in order, each at most
// kBlockRecordBytes long.
std::string EncodeBlockFile(const std::vector<std::string>& codes);

}  // namespace watchlistport
