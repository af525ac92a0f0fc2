/*
 * Moves documents between memory and the file store as whole texts. Each load reads the text first
 * and touches the document only after the read has succeeded; each save takes the document's full
 * text before it writes, so a refused text never reaches the file. ReadWhole and WriteWhole are
 * the two ways to the store, and PathText turns the variant paths of DOM documents into GBK names
 * for them.
 */
#include "base/xml/qor_xml_hlp.h"

#include <cstring>
#include <string>
#include <utility>

#include "base/storage/file_log_internal.h"
#include "base/storage/store_whole_file_internal.h"
#include "base/xml/tinyxml_parse_internal.h"
#include "platform/text/code_page.h"

namespace qor_base {

namespace {

// Every operation's messages go to the file layer's log, attached on first use.
bool ReadWhole(const char* path, std::string& text) {
  FileSystemLog();
  return ReadStoreFile(path, text);
}

// An empty text is no document: the file stays as it was.
bool WriteWhole(const char* path, const std::string& text) {
  FileSystemLog();
  return !text.empty() && WriteStoreFile(path, text);
}

std::string PathText(com::_variant_t path) {
  // The parameter is this function's own copy, so converting it leaves the caller's variant alone.
  if (path.vt != com::VT_BSTR) path.ChangeType(com::VT_BSTR);
  return qor_platform::Utf16ToGbk(qor_platform::BstrView(path.bstrVal));
}

}  // namespace

CQorXMLHlp::CQorXMLHlp() = default;
CQorXMLHlp::~CQorXMLHlp() = default;

bool CQorXMLHlp::LoadFile(TiXmlDocument& doc, const char* path, TiXmlEncoding encoding) {
  std::string text;
  if (!ReadWhole(path, text)) return false;
  doc.Clear();
  ParseTinyXml(doc, std::move(text), encoding);
  return true;
}

bool CQorXMLHlp::SaveFile(TiXmlDocument& doc, const char* path) {
  TiXmlPrinter printer;
  if (!doc.Accept(&printer)) return false;
  return WriteWhole(path, printer.Str());
}

bool CQorXMLHlp::OpenCFG(CXmlConfig& config, const char* path) {
  std::string text;
  if (!ReadWhole(path, text)) return false;
  return config.LoadFromFile(text.c_str());
}

bool CQorXMLHlp::SaveCFG(CXmlConfig& config, const char* path) {
  std::string text;
  if (!config.GetStrXML(text)) return false;
  return WriteWhole(path, text);
}

bool CQorXMLHlp::Load(CXMLDOMDocument2& doc, com::_variant_t path) {
  const std::string name = PathText(path);
  std::string text;
  if (!ReadWhole(name.c_str(), text)) return false;
  doc.LoadXML(text.c_str());
  return true;
}

bool CQorXMLHlp::Save(CXMLDOMDocument2& doc, com::_variant_t path) {
  // Converted outside the try below: a path that cannot become text raises com::_com_error to the
  // caller instead of returning false.
  const std::string name = PathText(path);
  std::string text;
  try {
    mfc::CString xml = doc.GetXml();
    text.assign(xml.GetString(), strlen(xml.GetString()));
  } catch (CComException* e) {
    e->Delete();
    return false;
  }
  return WriteWhole(name.c_str(), text);
}

}  // namespace qor_base
