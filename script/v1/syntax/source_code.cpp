/*
 * Turns the bytes of a script into UTF-16 text that the sources hand out unit by unit.
 * FileScript::Open reads the whole file at once and passes it to DecodeScriptFile. That function
 * picks a decoder by the leading bytes and then joins the line ends.
 */
#include "script/v1/syntax/source_code.h"

#include "platform/file/read_whole_file.h"
#include "platform/text/code_page.h"

namespace qor_script_v1 {

SourceCode::~SourceCode() = default;

BufferScript::BufferScript(const char16_t* text, size_t length)
    : buffer_(text ? std::u16string(text, length) : std::u16string()) {}

bool FileScript::Open(std::string_view path) {
  // Cleared first, so a failed Open on a used source leaves it empty instead of still holding the
  // old text.
  text_.clear();
  position_ = 0;
  open_ = false;
  std::string bytes;
  if (!qor_platform::ReadWholeFile(path, &bytes, qor_platform::kAnyFileSize)) return false;
  text_ = DecodeScriptFile(bytes);
  open_ = true;
  return true;
}

namespace {

// Little-endian bytes 41 00 42 give 0x0041, then U+FFFD for the unpaired last byte.
std::u16string DecodeUtf16(std::string_view bytes, bool big_endian) {
  std::u16string text;
  text.reserve(bytes.size() / 2 + 1);
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    text.push_back(static_cast<char16_t>(big_endian ? (a << 8 | b) : (b << 8 | a)));
  }
  if (i < bytes.size()) text.push_back(u'\xFFFD');
  return text;
}

// CR LF to LF, in place.
void JoinLineEnds(std::u16string& text) {
  size_t out = 0;
  // out never passes i, so no unread unit is overwritten; CR CR LF becomes CR LF.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    text[out++] = text[i];
  }
  text.resize(out);
}

bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

}  // namespace

std::u16string DecodeScriptFile(std::string_view bytes) {
  std::u16string text;
  if (StartsWith(bytes, "\xFF\xFE")) {
    text = DecodeUtf16(bytes.substr(2), false);
  } else if (StartsWith(bytes, "\xFE\xFF")) {
    text = DecodeUtf16(bytes.substr(2), true);
  } else if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    text = qor_platform::Utf8ToUtf16(bytes.substr(3));
  } else {
    text = qor_platform::GbkToUtf16(bytes);
  }
  // Done after decoding, because in UTF-16 the bytes of CR and LF are not adjacent.
  JoinLineEnds(text);
  return text;
}

}  // namespace qor_script_v1
