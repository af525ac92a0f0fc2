// Exports that read and write single cells. Reads and writes never pass the
// cell's own bytes: a value wider than the cell is cut, a narrower cell is
// extended by its type.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/table/alloc_internal.h"
#include "base/table/guard_internal.h"
#include "base/table/table_data_internal.h"

using namespace qor_base;

namespace {

// Moves single values between C callers and the raw bytes of a table's cells. Number getters go
// through ReadWord, which gathers a cell's low bytes into a 64-bit word and gives 0 outside the
// table; number setters go through WriteBytes, which drops the store there. Cells that own a text,
// table or binary block are reached through PointerCell, and the setters that copy their input
// finish the copy before touching the cell, so a failed allocation leaves the old value in place.
// The cast functions choose a getter by column type and parse character columns as text.
bool IsSignedType(uint32_t type) {
  return type == kColChar || type == kColShort || type == kColInt || type == kColInt64;
}

// The first `want` bytes of the cell as a little-endian word; where the cell is
// narrower, a signed type is sign-extended unless `zero_extend` is asked for.
uint64_t ReadWord(table_t* table, int row, int col, size_t want, bool zero_extend = false) {
  TableData* t = TableData::Of(table);
  if (!t->InRange(row, col)) return 0;
  const TableColumn& c = t->column(col);
  size_t n = c.size < want ? c.size : want;
  uint64_t v = 0;
  std::memcpy(&v, t->Cell(row, col), n);
  // The test on n keeps both shifts in range: n = 0 would make 8 * n - 1 wrap, and n = 8 would
  // shift by 64. A short cell holding 0xFFFE has n = 2 and bit 15 set, so the bits from 16 up are
  // filled and the word reads as -2.
  if (!zero_extend && n && n < 8 && IsSignedType(c.type) && (v >> (8 * n - 1)) & 1) {
    v |= ~uint64_t{0} << (8 * n);
  }
  return v;
}

void WriteBytes(table_t* table, int row, int col, const void* value, size_t n) {
  TableData* t = TableData::Of(table);
  if (!t->InRange(row, col)) return;
  const TableColumn& c = t->column(col);
  // A text, table or binary cell keeps its owned pointer.
  if (IsPointerType(c.type)) return;
  // A cell wider than n keeps its remaining bytes as they were: a four-byte store into an int64
  // cell replaces the low half and leaves the high half alone.
  std::memcpy(t->Cell(row, col), value, c.size < n ? c.size : n);
}

// Gives the address of the cell, not the pointer stored in it. Null therefore means a cell out of
// range or of another type, while an empty cell still gives an address that can be stored to.
uint8_t* PointerCell(table_t* table, int row, int col, uint32_t type) {
  TableData* t = TableData::Of(table);
  if (!t->InRange(row, col) || t->column(col).type != type) return nullptr;
  return t->Cell(row, col);
}

// Text cells read through a terminated copy: a full fixed text cell has no NUL.
// Without the memory for it the text reads as empty.
std::string TextCopy(table_t* table, int row, int col) {
  return Guarded(std::string(), [&] { return std::string(CellText(*TableData::Of(table), row, col)); });
}

// The bits are a NaN, which compares unequal even to itself, so callers must test for it with
// isnan and not with ==.
const double kDefaultDouble = [] {
  uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}();

// strtod gives 0 for text without a number as well as for a written zero, so "abc" and "0" both
// end as kDefaultDouble. Trailing text is ignored: "12x" gives 12.
double TextToDouble(const char* s) {
  if (!s) return kDefaultDouble;
  double d = std::strtod(s, nullptr);
  return d == 0 ? kDefaultDouble : d;
}

// Parses in 64 bits, then keeps the low 32 as a signed value: "3000000000" comes out as
// -1294967296.
int64_t TextToInt(const char* s) {
  if (!s) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(s, nullptr, 10)));
}

// Rounds toward zero, so -2.7 gives -2. The range test is written as a negation so that NaN, which
// fails both comparisons, takes the early return too; casting such values would be undefined. The
// upper bound is exclusive because 2^63 itself does not fit.
int64_t Truncate(double d) {
  // What the processor's conversion gives for values without an int64 form.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
    return std::numeric_limits<int64_t>::min();
  }
  return static_cast<int64_t>(d);
}

template <typename T>
T ReadAs(table_t* table, int row, int col) {
  uint64_t w = ReadWord(table, row, col, sizeof(T));
  T v;
  // Copies the low bytes back as they are, with no conversion between number types: an int cell
  // read as float gives the float with the same bits. Sign bits that ReadWord added above
  // sizeof(T) are dropped here.
  std::memcpy(&v, &w, sizeof v);
  return v;
}

// The bytes that the integer setters and getters touch: one for c (C), two for
// h (H), else four.
size_t IntWidth(table_t* table, int col, uint32_t byte_type, uint32_t short_type) {
  // Four is also the answer for types of the other signedness and for wider ones; ReadWord and
  // WriteBytes then trim it to the cell. A ushort cell read by table_get_int asks for four bytes,
  // gets two, and stays positive because its type is unsigned.
  uint32_t type = TableData::Of(table)->column(col).type;
  return type == byte_type ? 1 : type == short_type ? 2 : 4;
}

// Whether `target` is `table` or one of the tables nested in it, at any depth.
// Tables nest without cycles, so the walk ends; shared ones are walked once.
bool Contains(table_t* table, const TableData* target) {
  // Most tables stored in a cell have no table columns: nothing to walk.
  const TableData* top = TableData::Of(table);
  // Covers a table being stored directly into itself, before any allocation.
  if (top == target) return true;
  bool nests = false;
  for (int c : top->schema().pointer_cols()) nests = nests || top->column(c).type == kColTable;
  if (!nests) return false;
  // An explicit stack replaces recursion, so deep nesting uses heap memory. The containers may
  // throw, which is why the caller runs this walk under Guarded.
  std::vector<const TableData*> pending{top};
  std::unordered_set<const TableData*> seen;
  while (!pending.empty()) {
    const TableData* t = pending.back();
    pending.pop_back();
    if (t == target) return true;
    if (!seen.insert(t).second) continue;
    for (int c : t->schema().pointer_cols()) {
      if (t->column(c).type != kColTable) continue;
      for (int r = 0; r < t->rows(); ++r) {
        if (table_t* sub = LoadPtr<table_t>(t->Cell(r, c))) pending.push_back(TableData::Of(sub));
      }
    }
  }
  return false;
}

}  // namespace

extern "C" {

int table_get_int(table_t* table, int row, int col) {
  size_t n = IntWidth(table, col, kColChar, kColShort);
  return static_cast<int32_t>(static_cast<uint32_t>(ReadWord(table, row, col, n)));
}
// The value is not cut to 16 bits: an int cell gives its full 32-bit value.
int table_get_short(table_t* table, int row, int col) { return table_get_int(table, row, col); }

unsigned int table_get_uint(table_t* table, int row, int col) {
  size_t n = IntWidth(table, col, kColUChar, kColUShort);
  // Zero extension matters for signed columns: a short cell holding -2 reads as 65534 here, not as
  // 4294967294.
  return static_cast<uint32_t>(ReadWord(table, row, col, n, true));
}

int64_t table_get_int64(table_t* table, int row, int col) {
  return static_cast<int64_t>(ReadWord(table, row, col, 8));
}
uint64_t table_get_uint64(table_t* table, int row, int col) { return ReadWord(table, row, col, 8); }
int64_t table_get_pfloat(table_t* table, int row, int col) { return table_get_int64(table, row, col); }
int64_t table_get_vfloat(table_t* table, int row, int col) { return table_get_int64(table, row, col); }

float table_get_float(table_t* table, int row, int col) { return ReadAs<float>(table, row, col); }
double table_get_double(table_t* table, int row, int col) { return ReadAs<double>(table, row, col); }

// The pointer is borrowed: the cell goes on owning it, so it must not be used after the cell's
// value is replaced and freed.
const char* table_get_str(table_t* table, int row, int col) {
  // One body serves both names: the pointer of a text or a table cell.
  uint8_t* cell = PointerCell(table, row, col, kColString);
  if (!cell) cell = PointerCell(table, row, col, kColTable);
  return cell ? LoadPtr<const char>(cell) : nullptr;
}

// The shared lookup does not tell a text column from a table column, so the caller must know which
// one it is reading.
table_t* table_get_table(table_t* table, int row, int col) {
  return reinterpret_cast<table_t*>(const_cast<char*>(table_get_str(table, row, col)));
}

const void* table_get_binary(table_t* table, int row, int col) {
  uint8_t* cell = PointerCell(table, row, col, kColBinary);
  uint8_t* block = cell ? LoadPtr<uint8_t>(cell) : nullptr;
  // The block begins with its four-byte length; callers get the address of the bytes behind it and
  // take the length from table_get_binary_len.
  return block ? block + 4 : nullptr;
}

int table_get_binary_len(table_t* table, int row, int col) {
  uint8_t* cell = PointerCell(table, row, col, kColBinary);
  uint8_t* block = cell ? LoadPtr<uint8_t>(cell) : nullptr;
  return block ? static_cast<int>(BinaryLength(block)) : 0;
}

// Gives direct access to the cell's storage. In a text, table or binary column that is the slot
// holding the pointer, not the data it points to.
void* table_get_buff(table_t* table, int row, int col) {
  TableData* t = TableData::Of(table);
  return t->InRange(row, col) ? t->Cell(row, col) : nullptr;
}

int64_t table_get_time_t(table_t* table, int row, int col) {
  return static_cast<int32_t>(static_cast<uint32_t>(ReadWord(table, row, col, 8) >> 32));
}

int64_t table_get_time(table_t* table, int row, int col) {
  uint64_t w = ReadWord(table, row, col, 8);
  // Seconds are the high half and milliseconds the low half, which is signed: 10 seconds with -250
  // gives 9750. Seconds are taken as unsigned here, while table_get_time_t sign-extends the same
  // half.
  int64_t seconds = static_cast<uint32_t>(w >> 32);
  int64_t millis = static_cast<int32_t>(static_cast<uint32_t>(w));
  return seconds * 1000 + millis;
}

double table_cast_double(table_t* table, int row, int col) {
  TableData* t = TableData::Of(table);
  uint32_t type = t->column(col).type;
  // Matters for the text cases, which give kDefaultDouble outside the table. The number getters
  // check the range themselves and give 0.
  bool in = t->InRange(row, col);
  switch (type) {
    case kColChar:
    case kColUChar:
      // Character columns hold text, so the digit '7' casts to 7.0, where table_get_int would give
      // its character code, 55.
      return in ? TextToDouble(TextCopy(table, row, col).c_str()) : kDefaultDouble;
    case kColString:
      return TextToDouble(in ? table_get_str(table, row, col) : nullptr);
    case kColShort:
    case kColInt:
      return table_get_int(table, row, col);
    case kColUShort:
    case kColUInt:
      return table_get_uint(table, row, col);
    case kColUInt64:
      // Kept apart from the signed types so that values from 2^63 up stay positive. Integers
      // beyond 2^53 may be rounded.
      return static_cast<double>(table_get_uint64(table, row, col));
    case kColInt64:
    case kColTime:
    case kColPFloat:
    case kColVFloat:
      return static_cast<double>(table_get_int64(table, row, col));
    case kColFloat:
      return table_get_float(table, row, col);
    case kColDouble:
      return table_get_double(table, row, col);
    default:
      return kDefaultDouble;
  }
}

int64_t table_cast_int64(table_t* table, int row, int col) {
  TableData* t = TableData::Of(table);
  if (!t->InRange(row, col)) return 0;
  switch (t->column(col).type) {
    case kColChar:
    case kColUChar:
      return TextToInt(TextCopy(table, row, col).c_str());
    // Text goes through TextToInt, so the result is limited to 32 bits although the return type
    // has 64.
    case kColString:
      return TextToInt(table_get_str(table, row, col));
    case kColShort:
    case kColInt:
      return table_get_int(table, row, col);
    case kColUShort:
    case kColUInt:
      return table_get_uint(table, row, col);
    case kColInt64:
    case kColUInt64:
    case kColTime:
    case kColPFloat:
    case kColVFloat:
      // Unsigned 64-bit cells come back with the same bits, so values from 2^63 up turn negative.
      return table_get_int64(table, row, col);
    case kColFloat:
      return Truncate(table_get_float(table, row, col));
    case kColDouble:
      return Truncate(table_get_double(table, row, col));
    default:
      return 0;
  }
}

bool table_col_isnull(table_t* table, int row, int col) {
  TableData* t = TableData::Of(table);
  return t->InRange(row, col) && t->IsNull(row, col);
}

void table_set_int(table_t* table, int row, int col, int value) {
  // The low bytes of value are what gets stored: 300 in a one-byte char cell leaves 44.
  WriteBytes(table, row, col, &value, IntWidth(table, col, kColChar, kColShort));
}

void table_set_short(table_t* table, int row, int col, int value) {
  size_t n = IntWidth(table, col, kColChar, kColShort);
  // A four-byte store would otherwise carry the whole int, so the value is first cut to 16 bits
  // and sign-extended: 40000 is stored as -25536. Narrower widths are cut by the copy itself.
  int32_t v = n < 4 ? value : static_cast<int16_t>(value);
  WriteBytes(table, row, col, &v, n);
}

void table_set_uint(table_t* table, int row, int col, unsigned int value) {
  WriteBytes(table, row, col, &value, IntWidth(table, col, kColUChar, kColUShort));
}

void table_set_float(table_t* table, int row, int col, float value) {
  WriteBytes(table, row, col, &value, 4);
}

void table_set_double(table_t* table, int row, int col, double value) {
  // Bits are copied without conversion. A float cell would receive the low four bytes of the
  // double, not a rounded value, so the column type has to match the setter.
  WriteBytes(table, row, col, &value, 8);
}

void table_set_int64(table_t* table, int row, int col, int64_t value) {
  WriteBytes(table, row, col, &value, 8);
}
void table_set_uint64(table_t* table, int row, int col, uint64_t value) {
  WriteBytes(table, row, col, &value, 8);
}
void table_set_pfloat(table_t* table, int row, int col, int64_t value) {
  table_set_int64(table, row, col, value);
}
void table_set_vfloat(table_t* table, int row, int col, int64_t value) {
  table_set_int64(table, row, col, value);
}

void table_set_time(table_t* table, int row, int col, uint32_t seconds, int32_t millis) {
  // The cast to unsigned keeps a negative millis in the low half; sign extension to 64 bits would
  // overwrite the seconds with ones.
  uint64_t v = (uint64_t{seconds} << 32) | static_cast<uint32_t>(millis);
  WriteBytes(table, row, col, &v, 8);
}

void table_set_str(table_t* table, int row, int col, const char* text, int free_previous) {
  uint8_t* cell = PointerCell(table, row, col, kColString);
  if (!cell) return;
  char* copy = nullptr;
  if (text) {
    // Copying before the old text is released also lets text point at the cell's current value.
    // Without free_previous the old pointer is just overwritten, so the caller must hold it if it
    // is still to be freed.
    copy = Guarded<char*>(nullptr, [&] { return TableStrCopy(text, std::strlen(text)); });
    if (!copy) return;
  }
  if (free_previous) {
    TableData::ReplaceString(cell, copy);
  } else {
    StorePtr(cell, copy);
  }
}

// Takes ownership of text on both paths, so the caller must not free it afterwards, and it must
// come from the allocator that TableFree serves.
void table_set_str_raw(table_t* table, int row, int col, char* text) {
  uint8_t* cell = PointerCell(table, row, col, kColString);
  // The text was handed over: a cell that cannot own it frees it.
  if (!cell) {
    TableFree(text);
    return;
  }
  TableData::ReplaceString(cell, text);
}

// The returned table belongs to the cell. Null has several meanings: an unsuitable cell or a
// failed clone, which change nothing, or a null sub, which empties the cell.
table_t* table_set_table(table_t* table, int row, int col, table_t* sub, int release_previous) {
  uint8_t* cell = PointerCell(table, row, col, kColTable);
  if (!cell) return nullptr;
  table_t* copy = nullptr;
  if (sub && !(copy = table_clone(sub))) return nullptr;
  if (release_previous) {
    TableData::ReplaceTable(cell, copy);
  } else {
    StorePtr(cell, copy);
  }
  return copy;
}

// Guarded's failure value is true, so a nesting check that runs out of memory counts as a cycle
// and the store is refused. No result reports this; reading the cell back shows whether sub was
// taken. A null sub skips the check and empties the cell.
void table_set_table_raw(table_t* table, int row, int col, table_t* sub) {
  uint8_t* cell = PointerCell(table, row, col, kColTable);
  // The reference was handed over: a cell that cannot hold it drops it.
  if (!cell) {
    TableData::Release(sub);
    return;
  }
  // A table inside itself would make every walk over it endless: the store
  // is refused, and the reference stays the caller's.
  if (sub && Guarded(true, [&] { return Contains(sub, TableData::Of(table)); })) return;
  TableData::ReplaceTable(cell, sub);
}

void table_set_binary(table_t* table, int row, int col, int length, const void* bytes,
                      int free_previous) {
  uint8_t* cell = PointerCell(table, row, col, kColBinary);
  if (!cell) return;
  // A negative length or null bytes count as length zero, and the cell is then given a block of
  // length zero, not a null pointer.
  uint32_t n = length > 0 && bytes ? static_cast<uint32_t>(length) : 0;
  uint8_t* block = Guarded<uint8_t*>(nullptr, [&] { return MakeBinary(bytes, n); });
  if (!block) return;
  if (free_previous) {
    TableData::ReplaceBinary(cell, block);
  } else {
    StorePtr(cell, block);
  }
}

void table_set_buff(table_t* table, int row, int col, const void* bytes, int length, int pos) {
  TableData* t = TableData::Of(table);
  if (!t->InRange(row, col) || !bytes || pos < 0) return;
  const TableColumn& c = t->column(col);
  if (IsPointerType(c.type)) return;
  int64_t n = length == -1 ? c.size : length;
  // The sum is taken in 64 bits, so a large pos and length cannot wrap into range. Data that does
  // not fit is refused whole, not cut. Length -1 stands for the full cell size and so passes only
  // with pos 0, unless the cell has no bytes.
  if (n < 0 || pos + n > c.size) return;
  std::memcpy(t->Cell(row, col) + pos, bytes, static_cast<size_t>(n));
}

void table_col_writenull(table_t* table, int row, int col) {
  TableData* t = TableData::Of(table);
  // A failure inside MarkNull is swallowed and nothing is returned; table_col_isnull tells whether
  // the mark was made.
  if (t->InRange(row, col)) Guarded([&] { t->MarkNull(row, col); });
}

}  // extern "C"
