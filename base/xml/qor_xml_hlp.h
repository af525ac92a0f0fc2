// CQorXMLHlp: loading and saving XML documents whose files live in the local
// file store (base/storage/qor_file.h): TinyXML documents, configuration
// documents (CXmlConfig) and DOM documents (CXMLDOMDocument2). The
// configuration paths use these when config.xml's "filesystem" is "leveldb".
//
// Loads read the file whole and parse it up to its first zero byte, bytes as
// they are (no byte-order mark removed, no code page changed here); a file
// that opens gives true whatever its text, the document's own error state
// telling whether it was well formed. A TinyXML load empties the document
// first, as TinyXML's own load does.
//
// Saves take the document's text first: no text (or an empty one), or a
// CComException while it is taken, fails the save and leaves the file as it
// was. The text is written under the store name path + ".tmp", which then
// replaces the file in one step under the store's lock, on the disk when the
// save returns true; a failure leaves the file as it was and no ".tmp" behind.
//
// Every failure to open or write is in the file layer's log (category
// "QorFileSystem" of "qorfilesystemlog.xml"). DOM documents are used on the
// thread that made them. No state; nothing here takes a lock of its own.
#pragma once

#include <tinyxml.h>

#include "base/config/xml_config.h"
#include "base/xml/dom_document.h"
#include "platform/com/variant_t.h"
#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API CQorXMLHlp {
 public:
  CQorXMLHlp(const CQorXMLHlp&) {}
  CQorXMLHlp& operator=(const CQorXMLHlp&) { return *this; }

  // False when the path cannot be opened (the document then as it was).
  static bool LoadFile(TiXmlDocument& doc, const char* path, TiXmlEncoding encoding);
  // Printed with TinyXML's printer in its default settings.
  static bool SaveFile(TiXmlDocument& doc, const char* path);
  // CXmlConfig::LoadFromFile of the text: its result, false when the path
  // cannot be opened.
  static bool OpenCFG(CXmlConfig& config, const char* path);
  // The text of CXmlConfig::GetStrXML.
  static bool SaveCFG(CXmlConfig& config, const char* path);
  // The path variant as text (another type is converted; a failed
  // conversion throws com::_com_error). The file's text goes to LoadXML,
  // which reads it as GBK whatever its declaration says; a CComException
  // from the DOM leaves this call.
  static bool Load(CXMLDOMDocument2& doc, com::_variant_t path);
  // The document's GetXml text, GBK.
  static bool Save(CXMLDOMDocument2& doc, com::_variant_t path);

 private:
  CQorXMLHlp();
  virtual ~CQorXMLHlp();
};

}  // namespace qor_base
