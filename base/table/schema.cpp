/*
 * Turns a schema text into column descriptors and a row layout. Parse takes off the prefix and
 * cuts the rest into pieces, and AddColumn places each piece's cell at the row width reached so
 * far, so pieces must arrive in text order. Parse does not clear earlier columns and therefore
 * needs a fresh object.
 */
#include "base/table/schema_internal.h"

#include <limits>

namespace qor_base {

// Parallel to kElementSizes: a letter's position is its type code, so 'i' at 3 has 4-byte
// elements. Both must grow together.
const char kTypeLetters[] = " chiqfdstCHIQbTpv";

namespace {
const int32_t kElementSizes[] = {0, 1, 2, 4, 8, 4, 8, 8, 8, 1, 2, 4, 8, 8, 8, 8, 8};
constexpr uint32_t kTypeCount = sizeof(kElementSizes) / sizeof(kElementSizes[0]);
// A row wider than this is refused: offsets and sizes travel as 32-bit words.
constexpr uint64_t kMaxWidth = std::numeric_limits<int32_t>::max();
}  // namespace

int32_t TypeElementSize(uint32_t type) { return type < kTypeCount ? kElementSizes[type] : 0; }

void TableSchema::Parse(std::string_view text) {
  text_.assign(text.data(), text.size());
  size_t start = 0;
  size_t eq = text.find('=');
  if (eq != std::string_view::npos) {
    prefix_.assign(text.data(), eq);
    start = eq + 1;
  }
  // Pieces end at each ';' outside single quotes.
  bool quoted = false;
  size_t piece_begin = start;
  for (size_t i = start; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\'') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      AddColumn(text.substr(piece_begin, i - piece_begin), piece_begin);
      piece_begin = i + 1;
    }
  }
  if (piece_begin < text.size()) AddColumn(text.substr(piece_begin), piece_begin);
}

void TableSchema::AddColumn(std::string_view piece, size_t piece_begin) {
  int32_t order = -1;
  if (!piece.empty() && (piece[0] == '<' || piece[0] == '>')) {
    order = piece[0] == '<' ? 0 : 1;
    piece.remove_prefix(1);
    ++piece_begin;
  }
  // The last colon ends the name, so a name may contain others: "a:b:4i" is four ints named "a:b".
  size_t colon = piece.rfind(':');
  // A piece without ':' names no column; it is skipped.
  if (colon == std::string_view::npos) return;

  TableColumn col;
  col.piece.assign(piece.data(), piece.size());
  col.name_begin = piece_begin;
  col.name_end = piece_begin + colon;
  std::string_view name = piece.substr(0, colon);
  if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
    name = name.substr(1, name.size() - 2);
  }
  col.name.assign(name.data(), name.size());

  size_t i = colon + 1;
  uint64_t count = 0;
  bool digits = false;
  while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') {
    digits = true;
    // Stops growing once past the limit, so a long run of digits cannot wrap to a small count; the
    // remaining digits are still consumed.
    if (count <= kMaxWidth) count = count * 10 + static_cast<uint64_t>(piece[i] - '0');
    ++i;
  }
  if (!digits) count = 1;
  if (i < piece.size()) {
    for (uint32_t t = 0; t < kTypeCount; ++t) {
      if (kTypeLetters[t] == piece[i]) {
        col.type = t;
        break;
      }
    }
  }
  // A text, table or binary cell holds its pointer: it has at least one element.
  if (IsPointerType(col.type) && count == 0) count = 1;
  col.elem_size = TypeElementSize(col.type);
  uint64_t size = count * static_cast<uint64_t>(col.elem_size);
  if (count > kMaxWidth || size > kMaxWidth || width_ + size > kMaxWidth) {
    valid_ = false;
    // A refused column takes no bytes, which keeps width_ within the limit while the remaining
    // columns are parsed.
    size = 0;
  }
  col.count = static_cast<uint32_t>(count > kMaxWidth ? 0 : count);
  col.size = static_cast<uint32_t>(size);
  // For "id:i;name:s" the offsets are 0 and 4 and the width is 12, but min_coded_row_ is 8, as the
  // pointer counts only as a length word.
  col.offset = width_;
  width_ += col.size;
  if (IsPointerType(col.type)) {
    plain_ = false;
    pointer_cols_.push_back(static_cast<int>(columns_.size()));
    min_coded_row_ += 4;
  } else {
    min_coded_row_ += col.size;
  }

  int32_t index = static_cast<int32_t>(columns_.size());
  // The last marked column wins: "<a:i;>b:i" gives key column 1 with order 1.
  if (order >= 0) {
    key_col_ = index;
    key_order_ = order;
  }
  // With duplicate names, IndexOf finds the last column. This must come before the move below,
  // which empties col.
  names_[col.name] = index;
  columns_.push_back(std::move(col));
}

const TableColumn& TableSchema::Empty() {
  static const TableColumn empty;
  return empty;
}

int32_t TableSchema::IndexOf(std::string_view name) const {
  // Short names stay in the string's own buffer: no allocation for the lookup.
  auto it = names_.find(std::string(name));
  return it == names_.end() ? -1 : it->second;
}

}  // namespace qor_base
