// Views into texts owned elsewhere, and the two text helpers over them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace datamodule_util {

// Appends to `views` the pieces of the first `length` bytes of `text` between
// separators and returns the number of views in the list. A separator is
// looked for up to the first zero byte (GBK trail bytes are never taken for
// one); the last view runs to `length`. A separator at the very end gives a
// last, empty view.
int SplitByChar(unsigned length, const char* text, std::vector<std::string_view>& views, char separator);

// True when text has at least n bytes and its last n bytes equal the first n
// bytes of tail (byte for byte).
bool EndsWith(unsigned n, const std::string& text, const char* tail);

}  // namespace datamodule_util
