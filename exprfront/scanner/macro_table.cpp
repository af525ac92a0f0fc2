/*
 * Keeps the macro records and the stack of texts that calls have expanded to. Records are found
 * through a map of upper-case names that points into the deque holding them. Reading works on the
 * innermost text, and a used-up text is removed only when a later read or DropExhausted comes upon
 * it.
 */
#include "exprfront/scanner/macro_table_internal.h"

#include <algorithm>

#include "platform/text/dbcs.h"

namespace exprfront {

namespace {

struct BuiltInMacro {
  const char* name;
  int paramCount;
  const char* body;
};

// RGB must stay first: its expansion is turned into a number.
const BuiltInMacro kBuiltIns[] = {
    {"RGB", 3, "##2\t##1\t##0"},
    {"STRIP", 3, "'$##0$##1$##2'"},
    {"THISCLOSE", 0, "0"},
    {"MARKET", 0, "1"},
    {"LIMIT", 0, "2"},
    {"STOP", 0, "3"},
    {"ABS_HHV", 0, "0"},
    {"HOLDERNUM", 0, "ExtraData('散户线')"},
    {"KVSAR", 3, "SAR(##0,##1,##2)"},
};

}  // namespace

MacroTable::MacroTable() {
  for (const BuiltInMacro& row : kBuiltIns) {
    MacroRecord record;
    record.name = row.name;
    record.paramCount = row.paramCount;
    record.body = row.body;
    // Added in table order to an empty deque, so RGB becomes definitions.front(), the record whose
    // address IsBuiltInRgb compares.
    Add(record);
  }
}

void MacroTable::Add(const MacroRecord& record) {
  std::string key = qor_platform::GbkToUpper(record.name);
  if (byName.count(key)) return;
  // push_back on a deque does not move its elements, so the pointers in byName and those FindMacro
  // has returned stay valid.
  definitions.push_back(record);
  byName.emplace(std::move(key), &definitions.back());
}

const MacroRecord* MacroTable::FindMacro(const std::string& name) const {
  auto found = byName.find(qor_platform::GbkToUpper(name));
  return found == byName.end() ? nullptr : found->second;
}

bool MacroTable::IsNewMacro(const std::string& name) const { return FindMacro(name) == nullptr; }

int MacroTable::ReadExpansionChar() {
  while (!expansions.empty()) {
    ExpansionFrame& frame = expansions.back();
    // A text stays on the stack after its last character until the next read, so that character
    // can still be given back to it.
    if (static_cast<size_t>(frame.pos) < frame.text.size())
      return static_cast<unsigned char>(frame.text[frame.pos++]);
    expansions.pop_back();
  }
  return -1;
}

void MacroTable::DropExhausted() {
  while (!expansions.empty() &&
         static_cast<size_t>(expansions.back().pos) >= expansions.back().text.size())
    expansions.pop_back();
}

bool MacroTable::UnreadExpansionChar(char c) {
  if (expansions.empty()) return false;
  ExpansionFrame& frame = expansions.back();
  if (frame.pos > 0) {
    if (c == ' ') return false;
    frame.text[--frame.pos] = c;  // normally the character that was there
    return true;
  }
  frame.text.insert(frame.text.begin(), c);
  return true;
}

int MacroTable::ReadExpansionRun(char* out, int max) {
  if (expansions.empty() || max <= 0) return 0;
  ExpansionFrame& frame = expansions.back();
  // A text read to its end gives 0 while others may wait below it, so 0 does not mean that every
  // expansion is used up.
  size_t left = frame.text.size() - static_cast<size_t>(frame.pos);
  int count = static_cast<int>(std::min(left, static_cast<size_t>(max)));
  frame.text.copy(out, static_cast<size_t>(count), static_cast<size_t>(frame.pos));
  frame.pos += count;
  return count;
}

// Several characters must come back in reverse order, last read first: after reading "ab", restore
// b and then a.
void MacroTable::RestoreExpansionChar(char c) {
  if (expansions.empty()) return;
  ExpansionFrame& frame = expansions.back();
  if (frame.pos > 0)
    frame.text[--frame.pos] = c;
  else
    frame.text.insert(frame.text.begin(), c);
}

std::string MacroTable::RestOfExpansion() const {
  if (expansions.empty()) return std::string();
  const ExpansionFrame& frame = expansions.back();
  return frame.text.substr(static_cast<size_t>(frame.pos));
}

}  // namespace exprfront
