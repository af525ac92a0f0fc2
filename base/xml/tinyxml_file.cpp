#include "base/xml/tinyxml_file_internal.h"

#include <cstdio>
#include <string>
#include <utility>

#include "base/xml/tinyxml_parse_internal.h"
#include "platform/file/stdio_file.h"

namespace qor_base {

namespace {

bool ReadStream(FILE* stream, std::string& text) {
  char block[64 * 1024];
  size_t n;
  while ((n = fread(block, 1, sizeof block, stream)) > 0) text.append(block, n);
  return !ferror(stream);
}

// As TinyXML's own load: the text up to its first zero byte, "\r\n" and a
// lone "\r" made "\n".
std::string WithNewLines(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
    if (bytes[i] != '\r') {
      text += bytes[i];
      continue;
    }
    text += '\n';
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
  }
  return text;
}

}  // namespace

bool LoadTinyXmlFile(TiXmlDocument& doc, const char* path, TiXmlEncoding encoding) {
  FILE* stream = path ? qor_platform::OpenStdioFile(path, qor_platform::StdioAccess::kRead) : nullptr;
  if (!stream) {
    doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return false;
  }
  // TinyXML's own load would read the file itself, without the padding.
  std::string bytes;
  const bool read = ReadStream(stream, bytes);
  fclose(stream);
  doc.Clear();
  doc.SetValue(path);
  if (!read) {
    doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return false;
  }
  if (bytes.empty()) {
    doc.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return false;
  }
  return ParseTinyXml(doc, WithNewLines(bytes), encoding);
}

bool SaveTinyXmlFile(const TiXmlDocument& doc, const char* path) {
  FILE* stream = path ? qor_platform::OpenStdioFile(path, qor_platform::StdioAccess::kWrite) : nullptr;
  if (!stream) return false;
  bool ok = doc.SaveFile(stream);
  // Buffered bytes reach the file only here.
  return fclose(stream) == 0 && ok;
}

}  // namespace qor_base
