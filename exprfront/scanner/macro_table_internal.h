// Text macros of the formula language: the built-ins, the formula's own
// definitions and the stack of expansion texts being read.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace exprfront {

struct MacroRecord {
  std::string name;  // as written; compared without regard to case
  int wrapped = 0;   // 1: the body is a BEGIN ... END block
  int paramCount = 0;
  std::string body;  // parameter k is written "##k"
  std::vector<std::string> params;
};

struct ExpansionFrame {
  std::string text;
  int pos = 0;  // the next character to read
};

class MacroTable {
 public:
  MacroTable();  // starts with the built-ins

  const MacroRecord* FindMacro(const std::string& name) const;
  bool IsNewMacro(const std::string& name) const;
  bool IsBuiltInRgb(const MacroRecord* record) const { return record == &definitions.front(); }
  // A name that is not new is ignored.
  void Add(const MacroRecord& record);

  // The next character of the innermost expansion, 0 to 255; an exhausted
  // text is dropped when a read runs past its end. -1 when none is left.
  int ReadExpansionChar();
  // Gives `c` back to the innermost expansion; a space given back inside a
  // text is dropped. False when nothing was given back.
  bool UnreadExpansionChar(char c);
  // Up to `max` more characters of the innermost text, without moving past its end.
  int ReadExpansionRun(char* out, int max);
  // Puts `c` back in front of the innermost text's read position, spaces too.
  void RestoreExpansionChar(char c);
  void PushExpansion(const std::string& text) { expansions.push_back({text, 0}); }
  bool HasExpansion() const { return !expansions.empty(); }
  // Drops the exhausted texts that the next read would drop.
  void DropExhausted();
  size_t ExpansionDepth() const { return expansions.size(); }
  // What the innermost expansion has not handed out yet.
  std::string RestOfExpansion() const;

 private:
  std::deque<MacroRecord> definitions;  // records stay where they are
  // The records by their names in upper case: a formula may define thousands.
  std::unordered_map<std::string, const MacroRecord*> byName;
  std::deque<ExpansionFrame> expansions;  // the back is the innermost
};

}  // namespace exprfront
