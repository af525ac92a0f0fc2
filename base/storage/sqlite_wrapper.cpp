/*
 * Wraps the SQLite C API in objects that throw CppSQLite3Exception on failure. CppSQLite3DB owns
 * the connection and compiles SQL; a query steps forward row by row, a table holds a whole result
 * in memory, and a statement can be bound, run and reset repeatedly. Copying a query, table or
 * statement moves the SQLite handle out of the source, which then throws when used. A query made
 * by a statement borrows its handle and must not outlive it, and statements must be finalized
 * before the connection can close. CppSQLite3Binary stands apart, turning bytes into text without
 * zeros or quotes.
 */
#include "base/storage/sqlite_wrapper.h"

#include <sqlite3.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/file/native_path.h"

namespace qor_base {

namespace {

const int kNullType = 5;  // SQLITE_NULL

[[noreturn]] void ThrowOwn(const char* message) {
  // The const_cast is harmless: the exception formats the text into its own memory, and `false`
  // keeps it from freeing the literal.
  throw CppSQLite3Exception(CPPSQLITE_ERROR, const_cast<char*>(message), false);
}

[[noreturn]] void ThrowDb(int code, sqlite3* db) {
  // sqlite3_errmsg returns memory of the connection that a later call may overwrite, so the
  // exception takes its copy at once and must not free it.
  throw CppSQLite3Exception(code, const_cast<char*>(db ? sqlite3_errmsg(db) : ""), false);
}

// The text SQLite left in *error, freed once the exception holds a copy.
[[noreturn]] void ThrowAndFree(int code, char* error) {
  throw CppSQLite3Exception(code, error, true);
}

}  // namespace

// ---- CppSQLite3Exception ----

CppSQLite3Exception::CppSQLite3Exception(int code, char* message, bool free_message) : code_(code) {
  // Code 1 with "no such table: t" becomes "SQLITE_ERROR[1]: no such table: t". The message is
  // freed only after this has read it.
  message_ = sqlite3_mprintf("%s[%d]: %s", errorCodeAsString(code), code, message ? message : "");
  if (free_message && message) sqlite3_free(message);
}

CppSQLite3Exception::CppSQLite3Exception(const CppSQLite3Exception& other) : code_(other.code_) {
  // Each exception needs its own text, since throwing by value may copy the object and every
  // destructor frees what it holds.
  message_ = other.message_ ? sqlite3_mprintf("%s", other.message_) : nullptr;
}

CppSQLite3Exception& CppSQLite3Exception::operator=(const CppSQLite3Exception& other) {
  if (this == &other) return *this;
  code_ = other.code_;
  char* copy = other.message_ ? sqlite3_mprintf("%s", other.message_) : nullptr;
  sqlite3_free(message_);
  message_ = copy;
  return *this;
}

CppSQLite3Exception::~CppSQLite3Exception() { sqlite3_free(message_); }

const char* CppSQLite3Exception::errorCodeAsString(int code) {
  // The position in the table is the SQLite code, 0 to 25, so entries must not be reordered. Codes
  // past its end, extended result codes among them, give UNKNOWN_ERROR unless the switch names
  // them.
  static const char* const kNames[] = {
      "SQLITE_OK",       "SQLITE_ERROR",    "SQLITE_INTERNAL", "SQLITE_PERM",   "SQLITE_ABORT",
      "SQLITE_BUSY",     "SQLITE_LOCKED",   "SQLITE_NOMEM",    "SQLITE_READONLY",
      "SQLITE_INTERRUPT", "SQLITE_IOERR",   "SQLITE_CORRUPT",  "SQLITE_NOTFOUND", "SQLITE_FULL",
      "SQLITE_CANTOPEN", "SQLITE_PROTOCOL", "SQLITE_EMPTY",    "SQLITE_SCHEMA", "SQLITE_TOOBIG",
      "SQLITE_CONSTRAINT", "SQLITE_MISMATCH", "SQLITE_MISUSE", "SQLITE_NOLFS",  "SQLITE_AUTH",
      "SQLITE_FORMAT",   "SQLITE_RANGE"};
  if (code >= 0 && code < static_cast<int>(sizeof kNames / sizeof kNames[0])) return kNames[code];
  switch (code) {
    case 100: return "SQLITE_ROW";
    case 101: return "SQLITE_DONE";
    case CPPSQLITE_ERROR: return "CPPSQLITE_ERROR";
    default: return "UNKNOWN_ERROR";
  }
}

// ---- CppSQLite3Buffer ----

CppSQLite3Buffer::CppSQLite3Buffer(const CppSQLite3Buffer& other)
    : text_(other.text_ ? sqlite3_mprintf("%s", other.text_) : nullptr) {}

CppSQLite3Buffer& CppSQLite3Buffer::operator=(const CppSQLite3Buffer& other) {
  if (this == &other) return *this;
  // The copy is made before the old text is released.
  char* copy = other.text_ ? sqlite3_mprintf("%s", other.text_) : nullptr;
  clear();
  text_ = copy;
  return *this;
}

CppSQLite3Buffer::~CppSQLite3Buffer() { clear(); }

void CppSQLite3Buffer::clear() {
  sqlite3_free(text_);
  text_ = nullptr;
}

// Uses SQLite's own formatter, so %q doubles quotes and %Q also encloses the text in them. The old
// text is freed first, so no argument may point into this buffer. The result lasts until the next
// format or clear, and is null when memory runs out.
const char* CppSQLite3Buffer::format(const char* format, ...) {
  clear();
  va_list args;
  va_start(args, format);
  text_ = sqlite3_vmprintf(format, args);
  va_end(args);
  return text_;
}

// ---- CppSQLite3Binary ----
//
// The byte-stuffing of SQLite 2's binary encoder: an offset e chosen so that
// few bytes need escaping, then every byte as b - e, with 0, 1 and 39 (quote)
// results escaped as 1,1 / 1,2 / 1,3.

namespace {

int EncodeBinary(const unsigned char* in, int n, unsigned char* out) {
  // Empty input still gets an offset byte, an arbitrary 'x'. DecodeBinary reads it as an offset
  // with nothing after it and returns 0.
  if (n <= 0) {
    out[0] = 'x';
    out[1] = 0;
    return 1;
  }
  int count[256] = {0};
  for (int i = 0; i < n; ++i) ++count[in[i]];
  // The starting sum is larger than any real one, so the first offset tried is always taken.
  int best = 1, best_sum = n * 3 + 1;
  for (int e = 1; e < 256; ++e) {
    // The offset is itself written as the first byte, so it must be neither a quote nor 0; the
    // loop starts at 1 for the latter.
    if (e == '\'') continue;
    // A byte needs an escape when b - e is 0, 1 or 39, that is when b is e, e + 1 or e + 39 modulo
    // 256. The sum is thus the number of extra bytes this offset costs.
    int sum = count[e] + count[(e + 1) & 0xff] + count[(e + '\'') & 0xff];
    if (sum < best_sum) {
      best_sum = sum;
      best = e;
      // Nothing can beat an offset without escapes.
      if (sum == 0) break;
    }
  }
  // The bytes 00 41 need no escape with offset 1, so they become 01 FF 40 and a closing NUL; the
  // returned length of 3 leaves out the NUL.
  int j = 0;
  out[j++] = static_cast<unsigned char>(best);
  for (int i = 0; i < n; ++i) {
    // The mask wraps negative differences: 0 - 1 becomes 255.
    int x = (in[i] - best) & 0xff;
    if (x == 0) {
      out[j++] = 1;
      out[j++] = 1;
    } else if (x == 1) {
      out[j++] = 1;
      out[j++] = 2;
    } else if (x == '\'') {
      out[j++] = 1;
      out[j++] = 3;
    } else {
      out[j++] = static_cast<unsigned char>(x);
    }
  }
  out[j] = 0;
  return j;
}

// Decodes in place (the output never outruns the input); -1 for an invalid text.
int DecodeBinary(const unsigned char* in, unsigned char* out) {
  // An empty text has no offset byte, and its NUL is its last byte.
  if (*in == 0) return 0;
  // The first byte is the offset to add back: 01 FF 40 decodes to (FF + 1) & FF = 00 and 40 + 1 =
  // 41.
  int e = *in++;
  int i = 0;
  int c;
  while ((c = *in++) != 0) {
    if (c == 1) {
      // If the text ends right after an escape byte, the NUL read here matches no case and gives
      // -1, so reading never goes past the end.
      c = *in++;
      if (c == 1) c = 0;
      else if (c == 2) c = 1;
      else if (c == 3) c = '\'';
      else return -1;
    }
    out[i++] = static_cast<unsigned char>((c + e) & 0xff);
  }
  return i;
}

}  // namespace

CppSQLite3Binary::CppSQLite3Binary(const CppSQLite3Binary& other) { copyFrom(other); }

CppSQLite3Binary& CppSQLite3Binary::operator=(const CppSQLite3Binary& other) {
  if (this != &other) copyFrom(other);
  return *this;
}

CppSQLite3Binary::~CppSQLite3Binary() { clear(); }

void CppSQLite3Binary::copyFrom(const CppSQLite3Binary& other) {
  unsigned char* copy = nullptr;
  if (other.buffer_) {
    // The new block is obtained before the old one is cleared, so a failed allocation leaves this
    // object unchanged. The full buffer length is copied, not just the data, because getEncoded
    // needs the spare room.
    copy = static_cast<unsigned char*>(std::malloc(other.buffer_length_));
    if (!copy) ThrowOwn("Cannot allocate memory");
    std::memcpy(copy, other.buffer_, other.buffer_length_);
  }
  clear();
  buffer_ = copy;
  binary_length_ = other.binary_length_;
  buffer_length_ = other.buffer_length_;
  encoded_length_ = other.encoded_length_;
  encoded_ = other.encoded_;
}

void CppSQLite3Binary::clear() {
  std::free(buffer_);
  buffer_ = nullptr;
  binary_length_ = buffer_length_ = encoded_length_ = 0;
  encoded_ = false;
}

// Returns uninitialised memory for `length` plain bytes, which the caller fills; a negative length
// counts as 0. The buffer is larger than asked: 254 bytes get 254 * 257 / 254 + 3 = 260. The
// product is computed in 64 bits because it would overflow int beyond about 8.3 million bytes.
unsigned char* CppSQLite3Binary::allocBuffer(int length) {
  clear();
  if (length < 0) length = 0;
  binary_length_ = length;
  // Room for the encoding in place: at worst 257 bytes per 254, an offset byte and a NUL.
  buffer_length_ = static_cast<int>(static_cast<int64_t>(length) * 257 / 254 + 3);
  buffer_ = static_cast<unsigned char*>(std::malloc(buffer_length_));
  if (!buffer_) {
    buffer_length_ = binary_length_ = 0;
    ThrowOwn("Cannot allocate memory");
  }
  return buffer_;
}

// Zero or negative length leaves an allocated but empty buffer, so getBinary then returns a
// pointer that is not null.
void CppSQLite3Binary::setBinary(const unsigned char* data, int length) {
  allocBuffer(length);
  if (length > 0) std::memcpy(buffer_, data, length);
}

void CppSQLite3Binary::setEncoded(const unsigned char* encoded) {
  clear();
  // The input must end with a NUL, which is copied along with it. The text is not checked here; a
  // malformed one makes getBinary throw later. Until then binary_length_ is 0.
  encoded_length_ = static_cast<int>(std::strlen(reinterpret_cast<const char*>(encoded)));
  buffer_length_ = encoded_length_ + 1;
  buffer_ = static_cast<unsigned char*>(std::malloc(buffer_length_));
  if (!buffer_) {
    buffer_length_ = encoded_length_ = 0;
    ThrowOwn("Cannot allocate memory");
  }
  std::memcpy(buffer_, encoded, buffer_length_);
  encoded_ = true;
}

const unsigned char* CppSQLite3Binary::getEncoded() {
  // The buffer holds either the plain or the encoded form, and encoded_ says which. Switching
  // overwrites it, so a pointer from an earlier getBinary now shows encoded text.
  if (!encoded_) {
    if (!buffer_) allocBuffer(0);
    // The encoder needs a separate input, because its output starts with an additional byte and
    // would overrun bytes not yet read. At least 1 byte is requested, since malloc(0) may return
    // null.
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(binary_length_ > 0 ? binary_length_ : 1));
    if (!copy) ThrowOwn("Cannot allocate memory");
    if (binary_length_ > 0) std::memcpy(copy, buffer_, binary_length_);
    encoded_length_ = EncodeBinary(copy, binary_length_, buffer_);
    std::free(copy);
    encoded_ = true;
  }
  return buffer_;
}

const unsigned char* CppSQLite3Binary::getBinary() {
  if (encoded_) {
    // Decoding happens in the same buffer, so a pointer from an earlier getEncoded no longer shows
    // the encoded text.
    int n = DecodeBinary(buffer_, buffer_);
    if (n < 0) ThrowOwn("Cannot decode binary");
    binary_length_ = n;
    encoded_ = false;
  }
  return buffer_;
}

int CppSQLite3Binary::getBinaryLength() {
  // After setEncoded the plain length is known only once the text has been decoded, so that is
  // done first; it can throw.
  getBinary();
  return binary_length_;
}

// ---- CppSQLite3Query ----

CppSQLite3Query::CppSQLite3Query()
    : db_(nullptr), stmt_(nullptr), eof_(true), columns_(0), owns_statement_(false) {}

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool owns_statement)
    : db_(db), stmt_(stmt), eof_(eof), columns_(sqlite3_column_count(stmt)),
      owns_statement_(owns_statement) {}

CppSQLite3Query::CppSQLite3Query(const CppSQLite3Query& other)
    : db_(other.db_), stmt_(other.stmt_), eof_(other.eof_), columns_(other.columns_),
      owns_statement_(other.owns_statement_) {
  // The handle moves to the new object even though the source is const. Two owners would finalize
  // the same statement twice.
  other.stmt_ = nullptr;
}

CppSQLite3Query& CppSQLite3Query::operator=(const CppSQLite3Query& other) {
  if (this == &other) return *this;
  try {
    // An error from finalizing the old statement is dropped: it concerns a result being thrown
    // away and must not stop the assignment.
    finalize();
  } catch (...) {
  }
  db_ = other.db_;
  stmt_ = other.stmt_;
  other.stmt_ = nullptr;
  eof_ = other.eof_;
  columns_ = other.columns_;
  owns_statement_ = other.owns_statement_;
  return *this;
}

CppSQLite3Query::~CppSQLite3Query() {
  // An exception leaving a destructor would end the program, so callers who want the error must
  // call finalize themselves.
  try {
    finalize();
  } catch (...) {
  }
}

void CppSQLite3Query::checkStatement() const {
  if (!stmt_) ThrowOwn("Null Virtual Machine pointer");
}

void CppSQLite3Query::checkIndex(int index) const {
  checkStatement();
  if (index < 0 || index > columns_ - 1) ThrowOwn("Invalid field index requested");
}

int CppSQLite3Query::numFields() const {
  checkStatement();
  return columns_;
}

// Names are compared with case, and with duplicate column names the first one wins. A null or
// unknown name throws; there is no "not found" value.
int CppSQLite3Query::fieldIndex(const char* name) const {
  checkStatement();
  if (name) {
    for (int i = 0; i < columns_; ++i) {
      const char* column = sqlite3_column_name(stmt_, i);
      if (column && std::strcmp(name, column) == 0) return i;
    }
  }
  ThrowOwn("Invalid field name requested");
}

const char* CppSQLite3Query::fieldName(int index) const {
  checkIndex(index);
  return sqlite3_column_name(stmt_, index);
}

const char* CppSQLite3Query::fieldDeclType(int index) const {
  checkIndex(index);
  // SQLite gives null for a column that is an expression and not a plain table column.
  return sqlite3_column_decltype(stmt_, index);
}

int CppSQLite3Query::fieldDataType(int index) const {
  checkIndex(index);
  return sqlite3_column_type(stmt_, index);
}

const char* CppSQLite3Query::fieldValue(int index) const {
  checkIndex(index);
  // The text belongs to SQLite and lasts only until the next step, reset or finalize, or a
  // conversion of the same column. It is null for an SQL NULL.
  return reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
}

const char* CppSQLite3Query::fieldValue(const char* name) const { return fieldValue(fieldIndex(name)); }

int CppSQLite3Query::getIntField(int index, int null_value) const {
  // The type is asked before the value: sqlite3_column_int turns NULL into 0, which could not be
  // told from a stored 0, and after a conversion SQLite no longer defines the type.
  if (fieldDataType(index) == kNullType) return null_value;
  return sqlite3_column_int(stmt_, index);
}

int CppSQLite3Query::getIntField(const char* name, int null_value) const {
  return getIntField(fieldIndex(name), null_value);
}

int64_t CppSQLite3Query::getInt64Field(int index, int64_t null_value) const {
  if (fieldDataType(index) == kNullType) return null_value;
  return sqlite3_column_int64(stmt_, index);
}

int64_t CppSQLite3Query::getInt64Field(const char* name, int64_t null_value) const {
  return getInt64Field(fieldIndex(name), null_value);
}

double CppSQLite3Query::getFloatField(int index, double null_value) const {
  if (fieldDataType(index) == kNullType) return null_value;
  return sqlite3_column_double(stmt_, index);
}

double CppSQLite3Query::getFloatField(const char* name, double null_value) const {
  return getFloatField(fieldIndex(name), null_value);
}

const char* CppSQLite3Query::getStringField(int index, const char* null_value) const {
  if (fieldDataType(index) == kNullType) return null_value;
  return reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
}

const char* CppSQLite3Query::getStringField(const char* name, const char* null_value) const {
  return getStringField(fieldIndex(name), null_value);
}

const unsigned char* CppSQLite3Query::getBlobField(int index, int& length) const {
  checkIndex(index);
  // A NULL and a blob of no bytes both give a null pointer with length 0; fieldIsNull tells them
  // apart. The bytes live as long as those of fieldValue.
  length = sqlite3_column_bytes(stmt_, index);
  return static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, index));
}

const unsigned char* CppSQLite3Query::getBlobField(const char* name, int& length) const {
  return getBlobField(fieldIndex(name), length);
}

bool CppSQLite3Query::fieldIsNull(int index) const { return fieldDataType(index) == kNullType; }

bool CppSQLite3Query::fieldIsNull(const char* name) const { return fieldIsNull(fieldIndex(name)); }

bool CppSQLite3Query::eof() const {
  checkStatement();
  return eof_;
}

// execQuery has already stepped to the first row, so read the fields first and call this after.
// Call it only while eof() is false: a further step makes SQLite run the statement again, and eof_
// is not set back.
void CppSQLite3Query::nextRow() {
  checkStatement();
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_DONE) {
    eof_ = true;
  } else if (rc != SQLITE_ROW) {
    rc = sqlite3_finalize(stmt_);
    // After an error the query holds no statement, so every later access throws the null pointer
    // message.
    stmt_ = nullptr;
    ThrowDb(rc, db_);
  }
}

void CppSQLite3Query::finalize() {
  // A borrowed statement is left alone, for the CppSQLite3Statement that made the query to
  // finalize.
  if (stmt_ && owns_statement_) {
    int rc = sqlite3_finalize(stmt_);
    // Cleared before the throw, so the destructor does not finalize the same handle again.
    stmt_ = nullptr;
    if (rc != SQLITE_OK) ThrowDb(rc, db_);
  }
}

// ---- CppSQLite3Table ----

CppSQLite3Table::CppSQLite3Table() : columns_(0), rows_(0), current_row_(0), results_(nullptr) {}

CppSQLite3Table::CppSQLite3Table(char** results, int rows, int columns)
    : columns_(columns), rows_(rows), current_row_(0), results_(results) {}

CppSQLite3Table::CppSQLite3Table(const CppSQLite3Table& other)
    : columns_(other.columns_), rows_(other.rows_), current_row_(0), results_(other.results_) {
  // Only one table may free the results. This copy starts at row 0, whereas assignment keeps the
  // current row of its source.
  other.results_ = nullptr;
}

CppSQLite3Table& CppSQLite3Table::operator=(const CppSQLite3Table& other) {
  if (this == &other) return *this;
  finalize();
  results_ = other.results_;
  other.results_ = nullptr;
  columns_ = other.columns_;
  rows_ = other.rows_;
  current_row_ = other.current_row_;
  return *this;
}

CppSQLite3Table::~CppSQLite3Table() { finalize(); }

void CppSQLite3Table::finalize() {
  if (results_) {
    // The array and its strings are one SQLite allocation scheme, which sqlite3_free_table alone
    // can undo.
    sqlite3_free_table(results_);
    results_ = nullptr;
  }
}

void CppSQLite3Table::checkResults() const {
  if (!results_) ThrowOwn("Null Results pointer");
}

int CppSQLite3Table::numFields() const {
  checkResults();
  return columns_;
}

int CppSQLite3Table::numRows() const {
  checkResults();
  return rows_;
}

const char* CppSQLite3Table::fieldName(int index) const {
  checkResults();
  if (index < 0 || index > columns_ - 1) ThrowOwn("Invalid field index requested");
  // The first columns_ entries of the array are the column names, and the rows follow.
  return results_[index];
}

const char* CppSQLite3Table::fieldValue(int index) const {
  checkResults();
  if (index < 0 || index > columns_ - 1) ThrowOwn("Invalid field index requested");
  // The + 1 skips the names: with 3 columns, column 2 of row 1 is at (1 + 1) * 3 + 2 = 8. An SQL
  // NULL is a null pointer.
  return results_[(current_row_ + 1) * columns_ + index];
}

int CppSQLite3Table::nameIndex(const char* name) const {
  checkResults();
  if (name) {
    for (int i = 0; i < columns_; ++i) {
      if (std::strcmp(name, results_[i]) == 0) return i;
    }
  }
  ThrowOwn("Invalid field name requested");
}

const char* CppSQLite3Table::fieldValue(const char* name) const { return fieldValue(nameIndex(name)); }

int CppSQLite3Table::getIntField(int index, int null_value) const {
  const char* v = fieldValue(index);
  // Table values are text, so numbers are parsed on each call; text that does not start with a
  // number gives 0, not null_value.
  return v ? std::atoi(v) : null_value;
}

int CppSQLite3Table::getIntField(const char* name, int null_value) const {
  return getIntField(nameIndex(name), null_value);
}

double CppSQLite3Table::getFloatField(int index, double null_value) const {
  const char* v = fieldValue(index);
  return v ? std::atof(v) : null_value;
}

double CppSQLite3Table::getFloatField(const char* name, double null_value) const {
  return getFloatField(nameIndex(name), null_value);
}

const char* CppSQLite3Table::getStringField(int index, const char* null_value) const {
  const char* v = fieldValue(index);
  return v ? v : null_value;
}

const char* CppSQLite3Table::getStringField(const char* name, const char* null_value) const {
  return getStringField(nameIndex(name), null_value);
}

bool CppSQLite3Table::fieldIsNull(int index) const { return fieldValue(index) == nullptr; }

bool CppSQLite3Table::fieldIsNull(const char* name) const { return fieldIsNull(nameIndex(name)); }

void CppSQLite3Table::setRow(int row) {
  checkResults();
  // A table without rows refuses every row number, 0 included.
  if (row < 0 || row > rows_ - 1) ThrowOwn("Invalid row index requested");
  current_row_ = row;
}

// ---- CppSQLite3Statement ----

CppSQLite3Statement::CppSQLite3Statement() : db_(nullptr), stmt_(nullptr) {}

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}

CppSQLite3Statement::CppSQLite3Statement(const CppSQLite3Statement& other)
    : db_(other.db_), stmt_(other.stmt_) {
  // The source keeps its database pointer but loses the statement, so running it throws.
  other.stmt_ = nullptr;
}

CppSQLite3Statement& CppSQLite3Statement::operator=(const CppSQLite3Statement& other) {
  if (this == &other) return *this;
  try {
    finalize();
  } catch (...) {
  }
  db_ = other.db_;
  stmt_ = other.stmt_;
  other.stmt_ = nullptr;
  return *this;
}

CppSQLite3Statement::~CppSQLite3Statement() {
  try {
    finalize();
  } catch (...) {
  }
}

void CppSQLite3Statement::checkDB() const {
  if (!db_) ThrowOwn("Database not open");
}

void CppSQLite3Statement::checkStatement() const {
  if (!stmt_) ThrowOwn("Null Virtual Machine pointer");
}

// For statements that return no rows. It resets the statement afterwards, so it can be bound and
// run again; bound values stay until they are replaced.
int CppSQLite3Statement::execDML() {
  checkDB();
  checkStatement();
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_DONE) {
    // This is the count of the latest INSERT, UPDATE or DELETE on the connection, so a statement
    // of another kind reports an earlier count.
    int changes = sqlite3_changes(db_);
    rc = sqlite3_reset(stmt_);
    if (rc != SQLITE_OK) ThrowDb(rc, db_);
    return changes;
  }
  // sqlite3_reset returns the error of the failed step. A statement that produces a row also ends
  // here and throws.
  rc = sqlite3_reset(stmt_);
  ThrowDb(rc, db_);
}

CppSQLite3Query CppSQLite3Statement::execQuery() {
  checkDB();
  checkStatement();
  int rc = sqlite3_step(stmt_);
  // The first step is already done, and the last argument leaves ownership of the handle here.
  // Call reset before binding or running again, since SQLite refuses to bind while a statement is
  // part-way through its rows.
  if (rc == SQLITE_DONE) return CppSQLite3Query(db_, stmt_, true, false);
  if (rc == SQLITE_ROW) return CppSQLite3Query(db_, stmt_, false, false);
  rc = sqlite3_reset(stmt_);
  ThrowDb(rc, db_);
}

void CppSQLite3Statement::bind(int param, const char* value) {
  checkStatement();
  // Parameters count from 1. The -1 takes the text up to its NUL, and SQLITE_TRANSIENT makes
  // SQLite copy it, so the caller may release the text at once. A null pointer binds NULL.
  int rc = sqlite3_bind_text(stmt_, param, value, -1, SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, const_cast<char*>("Error binding string param"), false);
}

void CppSQLite3Statement::bind(int param, int value) {
  checkStatement();
  int rc = sqlite3_bind_int(stmt_, param, value);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, const_cast<char*>("Error binding int param"), false);
}

void CppSQLite3Statement::bind(int param, double value) {
  checkStatement();
  int rc = sqlite3_bind_double(stmt_, param, value);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, const_cast<char*>("Error binding double param"), false);
}

void CppSQLite3Statement::bind(int param, const unsigned char* blob, int length) {
  checkStatement();
  // The blob is copied as well, and a null pointer binds NULL whatever the length.
  int rc = sqlite3_bind_blob(stmt_, param, blob, length, SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, const_cast<char*>("Error binding blob param"), false);
}

void CppSQLite3Statement::bind(int param, int64_t value) {
  checkStatement();
  int rc = sqlite3_bind_int64(stmt_, param, value);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, const_cast<char*>("Error binding int64 param"), false);
}

void CppSQLite3Statement::bindNull(int param) {
  checkStatement();
  int rc = sqlite3_bind_null(stmt_, param);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, const_cast<char*>("Error binding NULL param"), false);
}

int CppSQLite3Statement::bindParameterIndex(const char* param) {
  checkStatement();
  // The name includes its prefix character, as in ":id". SQLite returns 0 for an unknown name,
  // which is free for that use because real indexes start at 1.
  int index = sqlite3_bind_parameter_index(stmt_, param);
  if (!index) {
    char text[128];
    // A long name is cut to fit. The text can be local because the exception copies it.
    std::snprintf(text, sizeof text, "Parameter '%s' is not valid for this statement", param ? param : "");
    throw CppSQLite3Exception(CPPSQLITE_ERROR, text, false);
  }
  return index;
}

// The overloads by name look the index up on each call and then bind by index, so an unknown name
// throws before anything is bound.
void CppSQLite3Statement::bind(const char* param, const char* value) { bind(bindParameterIndex(param), value); }
void CppSQLite3Statement::bind(const char* param, int value) { bind(bindParameterIndex(param), value); }
void CppSQLite3Statement::bind(const char* param, double value) { bind(bindParameterIndex(param), value); }
void CppSQLite3Statement::bind(const char* param, const unsigned char* blob, int length) {
  bind(bindParameterIndex(param), blob, length);
}
void CppSQLite3Statement::bind(const char* param, int64_t value) { bind(bindParameterIndex(param), value); }
void CppSQLite3Statement::bindNull(const char* param) { bindNull(bindParameterIndex(param)); }

void CppSQLite3Statement::reset() {
  if (stmt_) {
    // SQLite reports the error of the last step here again, so reset after a failed run throws
    // although the statement has been reset. Bound values are kept.
    int rc = sqlite3_reset(stmt_);
    if (rc != SQLITE_OK) ThrowDb(rc, db_);
  }
}

void CppSQLite3Statement::finalize() {
  if (stmt_) {
    int rc = sqlite3_finalize(stmt_);
    // Cleared before the throw, so neither a second finalize nor the destructor touches the freed
    // handle.
    stmt_ = nullptr;
    if (rc != SQLITE_OK) ThrowDb(rc, db_);
  }
}

// ---- CppSQLite3DB ----

CppSQLite3DB::CppSQLite3DB() : db_(nullptr), busy_timeout_ms_(60000) {}

CppSQLite3DB::~CppSQLite3DB() {
  try {
    close();
  } catch (...) {
  }
}

void CppSQLite3DB::open(const char* file) {
  std::string name = file ? qor_platform::NativePath(file) : std::string();
  int rc = sqlite3_open(name.c_str(), &db_);
  if (rc != SQLITE_OK) {
    // A failed sqlite3_open usually still returns a handle, which holds the message and has to be
    // closed. The exception is therefore built first, while the message exists, and thrown last.
    CppSQLite3Exception error(rc, const_cast<char*>(sqlite3_errmsg(db_)), false);
    sqlite3_close(db_);
    db_ = nullptr;
    throw error;
  }
  // SQLite keeps the timeout per connection, so the stored value, 60000 ms unless changed, is
  // applied to each newly opened one.
  setBusyTimeout(busy_timeout_ms_);
}

void CppSQLite3DB::close() {
  if (db_) {
    // SQLite refuses to close while a statement is not finalized. db_ then stays set, so the close
    // can be tried again once the statements are gone.
    if (sqlite3_close(db_) != SQLITE_OK) ThrowOwn("Unable to close database");
    db_ = nullptr;
  }
}

void CppSQLite3DB::checkDB() const {
  if (!db_) ThrowOwn("Database not open");
}

CppSQLite3Statement CppSQLite3DB::compileStatement(const char* sql) {
  checkDB();
  return CppSQLite3Statement(db_, compile(sql));
}

bool CppSQLite3DB::tableExists(const char* table) {
  checkDB();
  CppSQLite3Statement statement =
      compileStatement("select count(*) from sqlite_master where type='table' and name=?");
  statement.bind(1, table);
  // The query borrows the handle of `statement`; declared later, it is destroyed first.
  CppSQLite3Query query = statement.execQuery();
  if (query.eof() || query.numFields() < 1) ThrowOwn("Invalid scalar query");
  return query.getIntField(0, 0) > 0;
}

int CppSQLite3DB::execDML(const char* sql) {
  checkDB();
  char* error = nullptr;
  // Runs every statement in the text, separated by semicolons, and stops at the first that fails;
  // earlier ones keep their effect unless a transaction is rolled back. The returned count covers
  // only the last change.
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) ThrowAndFree(rc, error);
  return sqlite3_changes(db_);
}

CppSQLite3Query CppSQLite3DB::execQuery(const char* sql) {
  checkDB();
  sqlite3_stmt* stmt = compile(sql);
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_DONE) return CppSQLite3Query(db_, stmt, true);
  if (rc == SQLITE_ROW) return CppSQLite3Query(db_, stmt, false);
  // No query object exists yet to take over the statement, so it is finalized here, which also
  // returns the error of the step.
  rc = sqlite3_finalize(stmt);
  ThrowDb(rc, db_);
}

int CppSQLite3DB::execScalar(const char* sql, int null_value) {
  CppSQLite3Query query = execQuery(sql);
  // A result without rows throws; null_value stands only for a row whose first column is NULL.
  if (query.eof() || query.numFields() < 1) ThrowOwn("Invalid scalar query");
  return query.getIntField(0, null_value);
}

CppSQLite3Table CppSQLite3DB::getTable(const char* sql) {
  checkDB();
  char** results = nullptr;
  char* error = nullptr;
  int rows = 0, columns = 0;
  int rc = sqlite3_get_table(db_, sql, &results, &rows, &columns, &error);
  if (rc != SQLITE_OK) ThrowAndFree(rc, error);
  // The table takes over the results array and frees it.
  return CppSQLite3Table(results, rows, columns);
}

int64_t CppSQLite3DB::lastRowId() const {
  checkDB();
  // Gives 0 when this connection has not inserted a row yet.
  return sqlite3_last_insert_rowid(db_);
}

void CppSQLite3DB::interrupt() {
  // Meant to be called from another thread while a statement runs; that statement then fails with
  // SQLITE_INTERRUPT. Unlike most methods here it does nothing, rather than throw, when the
  // database is closed.
  if (db_) sqlite3_interrupt(db_);
}

void CppSQLite3DB::setBusyTimeout(int ms) {
  // Stored even while closed, so it can be set before open. A value of 0 or less turns waiting
  // off, and a locked database is then reported at once.
  busy_timeout_ms_ = ms;
  if (db_) sqlite3_busy_timeout(db_, busy_timeout_ms_);
}

bool CppSQLite3DB::IsAutoCommitOn() const {
  checkDB();
  // False between BEGIN and the COMMIT or ROLLBACK that ends it.
  return sqlite3_get_autocommit(db_) != 0;
}

sqlite3_stmt* CppSQLite3DB::compile(const char* sql) {
  checkDB();
  sqlite3_stmt* stmt = nullptr;
  // Only the first statement of the text is compiled, and the rest is ignored because no tail
  // pointer is passed. Text with no SQL in it succeeds with a null statement.
  int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) ThrowDb(rc, db_);
  return stmt;
}

// A fixed text that does not follow the linked library; the two methods after it ask the library
// itself.
const char* CppSQLite3DB::SQLiteVersion() { return "3.7.13"; }

const char* CppSQLite3DB::SQLiteLibraryVersion() { return sqlite3_libversion(); }

int CppSQLite3DB::SQLiteLibraryVersionNumber() { return sqlite3_libversion_number(); }

}  // namespace qor_base
