// Folder texts of the importer's search, over GBK text: either "\" or "/"
// separates (a "\" may be a trail byte, so every search is lead-byte aware).
// Texts keep the form the search built them in ("D:\ProgA\lists\a.txt");
// only drive_table_internal.h turns them into names the file layer opens.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace watchlistport {

// The position of the last separator, npos without one.
size_t LastSeparator(std::string_view text);
// The number of separators.
size_t CountSeparators(std::string_view text);
// The text up to its last separator; the text itself when its only separator
// is its first character or it has none.
std::string_view CutLastElement(std::string_view text);
// Whether "*" or "?" occurs after the first character (neither is ever a
// trail byte, so a byte search is exact).
bool HasWildcardAfterFirst(std::string_view text);
bool HasWildcard(std::string_view text);

}  // namespace watchlistport
