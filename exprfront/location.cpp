/*
 * Prints a location in short form, leaving out the parts of the end that equal the begin. The end
 * position lies just after the text, so its column is shown one lower: 2.11 to 2.15 prints as
 * "2.11-14", and a single character as "1.8".
 */
#include "exprfront/location_internal.h"

#include <cstring>

namespace exprfront {

namespace {

bool SameFile(const char* a, const char* b) {
  if (a == b) return true;
  return a && b && std::strcmp(a, b) == 0;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Location& location) {
  const Position& b = location.begin;
  if (b.filename) out << b.filename << ':';
  out << b.line << '.' << b.column;
  int lastColumn = location.end.column > 1 ? location.end.column - 1 : 0;
  const Position& e = location.end;
  if (!SameFile(b.filename, e.filename)) {
    out << '-';
    if (e.filename) out << e.filename << ':';
    out << e.line << '.' << lastColumn;
  } else if (b.line != e.line) {
    out << '-' << e.line << '.' << lastColumn;
  } else if (b.column != lastColumn) {
    out << '-' << lastColumn;
  }
  return out;
}

}  // namespace exprfront
