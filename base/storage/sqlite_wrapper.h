// Object access to SQLite 3 databases. Every failure is thrown as a
// CppSQLite3Exception carrying an error code and a formatted message.
#pragma once

#include <cstdint>

#include "qor_base_export.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qor_base {

// The wrapper's own errors.
constexpr int CPPSQLITE_ERROR = 1000;

class QOR_BASE_API CppSQLite3Exception {
 public:
  // The message becomes "<code name>[<code>]: <message>"; with free_message
  // the given text (made by sqlite3_mprintf) is released.
  CppSQLite3Exception(int code, char* message, bool free_message = true);
  CppSQLite3Exception(const CppSQLite3Exception& other);
  CppSQLite3Exception& operator=(const CppSQLite3Exception& other);
  virtual ~CppSQLite3Exception();

  int errorCode() const { return code_; }
  const char* errorMessage() const { return message_; }
  static const char* errorCodeAsString(int code);

 private:
  int code_;
  char* message_;
};

// A text made by SQLite's printf-style formatter (%q and %Q quote safely).
class QOR_BASE_API CppSQLite3Buffer {
 public:
  CppSQLite3Buffer() = default;
  CppSQLite3Buffer(const CppSQLite3Buffer& other);
  CppSQLite3Buffer& operator=(const CppSQLite3Buffer& other);
  ~CppSQLite3Buffer();

  const char* format(const char* format, ...);
  operator const char*() const { return text_; }
  void clear();

 private:
  char* text_ = nullptr;
};

// A byte block and its encoding as a text without NUL and quote characters.
class QOR_BASE_API CppSQLite3Binary {
 public:
  CppSQLite3Binary() = default;
  CppSQLite3Binary(const CppSQLite3Binary& other);
  CppSQLite3Binary& operator=(const CppSQLite3Binary& other);
  ~CppSQLite3Binary();

  void setBinary(const unsigned char* data, int length);
  void setEncoded(const unsigned char* encoded);
  const unsigned char* getEncoded();
  const unsigned char* getBinary();
  int getBinaryLength();
  unsigned char* allocBuffer(int length);
  void clear();

 private:
  void copyFrom(const CppSQLite3Binary& other);

  unsigned char* buffer_ = nullptr;
  int binary_length_ = 0;
  int buffer_length_ = 0;
  int encoded_length_ = 0;
  bool encoded_ = false;
};

// A forward cursor over the rows of a statement.
class QOR_BASE_API CppSQLite3Query {
 public:
  CppSQLite3Query();
  CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool owns_statement = true);
  // Copying moves the statement to the new query.
  CppSQLite3Query(const CppSQLite3Query& other);
  CppSQLite3Query& operator=(const CppSQLite3Query& other);
  virtual ~CppSQLite3Query();

  int numFields() const;
  int fieldIndex(const char* name) const;
  const char* fieldName(int index) const;
  const char* fieldDeclType(int index) const;
  int fieldDataType(int index) const;

  const char* fieldValue(int index) const;
  const char* fieldValue(const char* name) const;
  int getIntField(int index, int null_value = 0) const;
  int getIntField(const char* name, int null_value = 0) const;
  int64_t getInt64Field(int index, int64_t null_value = 0) const;
  int64_t getInt64Field(const char* name, int64_t null_value = 0) const;
  double getFloatField(int index, double null_value = 0.0) const;
  double getFloatField(const char* name, double null_value = 0.0) const;
  const char* getStringField(int index, const char* null_value = "") const;
  const char* getStringField(const char* name, const char* null_value = "") const;
  const unsigned char* getBlobField(int index, int& length) const;
  const unsigned char* getBlobField(const char* name, int& length) const;
  bool fieldIsNull(int index) const;
  bool fieldIsNull(const char* name) const;

  bool eof() const;
  void nextRow();
  void finalize();

 private:
  void checkStatement() const;
  void checkIndex(int index) const;

  // Mutable: a copy takes the statement from its (const) source.
  mutable sqlite3* db_;
  mutable sqlite3_stmt* stmt_;
  bool eof_;
  int columns_;
  bool owns_statement_;
};

// A whole result held in memory, with random row access.
class QOR_BASE_API CppSQLite3Table {
 public:
  CppSQLite3Table();
  CppSQLite3Table(char** results, int rows, int columns);
  // Copying moves the results to the new table.
  CppSQLite3Table(const CppSQLite3Table& other);
  CppSQLite3Table& operator=(const CppSQLite3Table& other);
  virtual ~CppSQLite3Table();

  int numFields() const;
  int numRows() const;
  const char* fieldName(int index) const;
  const char* fieldValue(int index) const;
  const char* fieldValue(const char* name) const;
  int getIntField(int index, int null_value = 0) const;
  int getIntField(const char* name, int null_value = 0) const;
  double getFloatField(int index, double null_value = 0.0) const;
  double getFloatField(const char* name, double null_value = 0.0) const;
  const char* getStringField(int index, const char* null_value = "") const;
  const char* getStringField(const char* name, const char* null_value = "") const;
  bool fieldIsNull(int index) const;
  bool fieldIsNull(const char* name) const;
  void setRow(int row);
  void finalize();

 private:
  void checkResults() const;
  int nameIndex(const char* name) const;

  int columns_;
  int rows_;
  int current_row_;
  mutable char** results_;
};

// A compiled statement with parameter binding (parameters count from 1).
class QOR_BASE_API CppSQLite3Statement {
 public:
  CppSQLite3Statement();
  CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt);
  // Copying moves the statement to the new object.
  CppSQLite3Statement(const CppSQLite3Statement& other);
  CppSQLite3Statement& operator=(const CppSQLite3Statement& other);
  virtual ~CppSQLite3Statement();

  int execDML();
  CppSQLite3Query execQuery();

  void bind(int param, const char* value);
  void bind(int param, int value);
  void bind(int param, double value);
  void bind(int param, const unsigned char* blob, int length);
  void bind(int param, int64_t value);
  void bindNull(int param);
  void bind(const char* param, const char* value);
  void bind(const char* param, int value);
  void bind(const char* param, double value);
  void bind(const char* param, const unsigned char* blob, int length);
  void bind(const char* param, int64_t value);
  void bindNull(const char* param);
  int bindParameterIndex(const char* param);

  void reset();
  void finalize();

 private:
  void checkDB() const;
  void checkStatement() const;

  mutable sqlite3* db_;
  mutable sqlite3_stmt* stmt_;
};

// One open database connection.
class QOR_BASE_API CppSQLite3DB {
 public:
  CppSQLite3DB();
  virtual ~CppSQLite3DB();

  // The file name is system text (GBK, either separator).
  void open(const char* file);
  void close();

  bool tableExists(const char* table);
  int execDML(const char* sql);
  CppSQLite3Query execQuery(const char* sql);
  int execScalar(const char* sql, int null_value = 0);
  CppSQLite3Table getTable(const char* sql);
  CppSQLite3Statement compileStatement(const char* sql);

  int64_t lastRowId() const;
  void interrupt();
  void setBusyTimeout(int ms);
  bool IsAutoCommitOn() const;

  static const char* SQLiteVersion();
  static const char* SQLiteHeaderVersion() { return SQLiteVersion(); }
  static const char* SQLiteLibraryVersion();
  static int SQLiteLibraryVersionNumber();

 private:
  CppSQLite3DB(const CppSQLite3DB&);
  CppSQLite3DB& operator=(const CppSQLite3DB&);

  sqlite3_stmt* compile(const char* sql);
  void checkDB() const;

  sqlite3* db_;
  int busy_timeout_ms_;
};

}  // namespace qor_base
