// Source locations of tokens, values and reports: a first position and the
// position just after the text, lines and columns counted from 1.
#pragma once

#include <algorithm>
#include <ostream>

namespace exprfront {

struct Position {
  const char* filename = nullptr;
  int line = 1;
  int column = 1;
};

struct Location {
  Position begin;
  Position end;

  // Moves the end `count` columns on, never before column 1.
  void columns(int count) { end.column = std::max(1, end.column + count); }
  // Moves the end `count` lines on, to column 1.
  void lines(int count) {
    end.line += count;
    end.column = 1;
  }
  // The next text starts where this one ended.
  void step() { begin = end; }
};

// "file:line.column-line.column", with the end shown one column before its
// position and only as far as it differs from the begin.
std::ostream& operator<<(std::ostream& out, const Location& location);

}  // namespace exprfront
