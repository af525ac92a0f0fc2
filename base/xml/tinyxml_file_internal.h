// TinyXML's own file load and save for files of the disk named by system
// names (GBK, either separator), opened through the file layer with its
// sharing rules.
#pragma once

#include <tinyxml.h>

namespace qor_base {

// TiXmlDocument::LoadFile: the document is emptied, then the file parsed with
// `encoding` up to its first zero byte through ParseTinyXml, its line ends
// made "\n" as TinyXML does. A file that cannot be opened leaves the
// document's content and sets its error; false then, for an empty file, and
// when the text does not parse. A null path cannot be opened.
bool LoadTinyXmlFile(TiXmlDocument& doc, const char* path, TiXmlEncoding encoding);

// TiXmlDocument::SaveFile: the file is created or cut and the document
// written (a byte-order mark first when its file had one); false when the
// file cannot be opened or a write fails.
bool SaveTinyXmlFile(const TiXmlDocument& doc, const char* path);

}  // namespace qor_base
