#include "base/xml/tinyxml_file_internal.h"

#include <cstdio>

#include "platform/file/stdio_file.h"

namespace qor_base {

bool LoadTinyXmlFile(TiXmlDocument& doc, const char* path, TiXmlEncoding encoding) {
  FILE* stream = path ? qor_platform::OpenStdioFile(path, qor_platform::StdioAccess::kRead) : nullptr;
  if (!stream) {
    doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return false;
  }
  doc.SetValue(path);
  bool ok = doc.LoadFile(stream, encoding);
  fclose(stream);
  return ok;
}

bool SaveTinyXmlFile(const TiXmlDocument& doc, const char* path) {
  FILE* stream = path ? qor_platform::OpenStdioFile(path, qor_platform::StdioAccess::kWrite) : nullptr;
  if (!stream) return false;
  bool ok = doc.SaveFile(stream);
  // Buffered bytes reach the file only here.
  return fclose(stream) == 0 && ok;
}

}  // namespace qor_base
