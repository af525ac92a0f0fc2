// The text the scanner still has to read outside macro expansions: what its
// actions gave back and the rest of the source, as a stack whose top is the
// next character. Every character carries facts about the text from it to the
// end, worked out when it is pushed from the characters below it, so that the
// look-aheads of IF and of text literals are answered without reading the
// text again: a statement of many IFs, or a line of many quotes, is read a
// constant number of times instead of once per IF or quote.
//
// One scanner owns one PendingText; it is used on the scanner's thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace exprfront {

class PendingText {
 public:
  bool Empty() const { return chars_.empty(); }
  size_t Size() const { return chars_.size(); }
  // Puts `c` in front of the text.
  void Push(char c);
  // Takes the next character; the text must not be empty.
  char Pop();

  // True when a text literal opened by `quote` ('\'' or '"') right before the
  // next character has no closing quote or line feed ahead: it runs into a
  // character that no item of a literal takes, or into the end of the input.
  bool LiteralUnclosed(char quote) const;
  // True when THEN, as whole single-byte characters, comes before the first
  // ";" or NUL byte (or the end) of the text, in any case.
  bool ThenBeforeStatementEnd() const;
  // What the IF look-ahead leaves behind: the single-byte letters up to the
  // first ";" in upper case, and the NUL byte that ends the look-ahead instead
  // of a ";" consumed.
  void UpperToStatementEnd();

 private:
  enum Fact : uint8_t {
    kSingleOpen = 0x01,  // a literal in single quotes opened here stays open
    kDoubleOpen = 0x02,  // ... in double quotes
    kThen = 0x04,        // THEN before the statement's end
    kLower = 0x08,       // a lower-case letter before the statement's end
    kNulEnd = 0x10,      // the statement's end is a NUL byte
  };
  uint8_t FactsAt(size_t index) const;
  bool OpenFrom(size_t index, char quote) const;
  uint8_t Below(size_t index, size_t count) const;
  // The character `count` places after index, or -1 past the end.
  int After(size_t index, size_t count) const;

  std::vector<char> chars_;  // the next character last
  std::vector<uint8_t> facts_;
};

}  // namespace exprfront
