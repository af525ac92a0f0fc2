// catalogc: compiles gettext ".po" files into ".mox" catalogues.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace catalogc {

// Program entry: initialises the application object, then runs the dialogue.
int RunMain();

// The console dialogue: folder, recursion, walk.
void RunInteractive();

// Converts every ".po" file of a folder (ending with a separator), and of its
// subfolders when recursive, in name order.
void WalkDirectory(const std::string& folder, bool recursive);

// Compiles one ".po" file into the ".mox" file beside it.
void ConvertPoFile(const std::string& path);

// The ".po" text as an output list: key, value, key, value ...
std::vector<std::string> ParsePo(const std::string& buffer);

// The ".mox" bytes of an output list.
std::string BuildMox(const std::vector<std::string>& pairs);

// Text helpers.
std::string Trim(const std::string& s);
std::string_view TrimView(std::string_view s);
std::string ToLowerCopy(const std::string& s);
bool StartsWith(const std::string& prefix, const std::string& text);
bool EndsWith(const std::string& suffix, const std::string& text);
std::string GetModuleDir();
// A UTF-8 line for the terminal: each control character (below 0x20, 0x7F,
// U+0080 to U+009F) written as "\xHH" or "\u00HH", everything else unchanged.
std::string EscapeControls(const std::string& utf8);
// Reads the line that starts at *pos and moves *pos past its one end character;
// false when *pos is at the end of the buffer.
bool ReadLine(std::string_view buffer, size_t* pos, std::string_view* line);
bool IsQuoted(std::string_view s);
std::string Unescape(const std::string& s);

}  // namespace catalogc
