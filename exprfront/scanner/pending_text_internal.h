// The text the scanner still has to read outside macro expansions: what its
// actions gave back and the rest of the source, as a stack whose top is the
// next character. Every character carries facts about the text from it to the
// end, worked out when it is pushed from the characters below it, so that the
// look-aheads of IF and of text literals are answered without reading the
// text again: a statement of many IFs, or a line of many quotes, is read a
// constant number of times instead of once per IF or quote. A character
// taken keeps its facts, so that one put back in its place (flex's look-ahead,
// given back after every name) costs no new working out.
//
// One scanner owns one PendingText; it is used on the scanner's thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace exprfront {

class PendingText {
 public:
  bool Empty() const { return size_ == 0; }
  size_t Size() const { return size_; }
  // Puts `c` in front of the text: at once when it is the character last
  // taken from there, whose facts still hold.
  void Push(char c) {
    if (size_ < chars_.size() && chars_[size_] == c)
      ++size_;
    else
      PushChanged(c);
  }
  // Puts `text` in front of the text, its first character next.
  void PushText(const std::string& text);
  // Takes the next character; the text must not be empty.
  char Pop() { return chars_[--size_]; }
  // Takes up to `count` next characters into `out`, in order; how many.
  size_t Take(char* out, size_t count) {
    if (count > size_) count = size_;
    for (size_t k = 0; k < count; ++k) out[k] = chars_[size_ - 1 - k];
    size_ -= count;
    return count;
  }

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
  // Push of a character the text above size_ does not hold.
  void PushChanged(char c);
  uint8_t FactsAt(size_t index) const;
  // FactsAt for a byte some rule names.
  uint8_t WorkedOutFactsAt(size_t index) const;
  bool OpenFrom(size_t index, char quote) const;
  uint8_t Below(size_t index, size_t count) const;
  // The character `count` places after index, or -1 past the end.
  int After(size_t index, size_t count) const;

  // The text is chars_[0, size_), the next character last. Above it lie the
  // characters taken since the text below them last changed, with their
  // facts, which still hold for the same character put back in its place.
  std::vector<char> chars_;
  std::vector<uint8_t> facts_;
  size_t size_ = 0;
};

}  // namespace exprfront
