/*
 * Turns libxml2 nodes into text or bytes. NodeXml gives the UTF-8 of one node, and DocumentBytes
 * gives a whole document in the encoding its declaration names. Both walk a document's children
 * one by one: the XML declaration, kept in the tree as a processing instruction called xml, is put
 * together here, while the other children go through SaveTree to libxml2's writer. SaveTree
 * appends to the caller's string, so the pieces join up in document order.
 */
#include "platform/com/xml/serialize_internal.h"

#include <libxml/xmlsave.h>

#include "platform/com/xml/parse_internal.h"
#include "platform/com/xml/text_internal.h"
#include "platform/text/code_page.h"

namespace qor_platform {
namespace xml {

namespace {

// Only a direct child of an XML document counts. A detached instruction called xml, or one inside
// an element, is left to libxml2's writer.
bool IsDeclaration(xmlNodePtr n) {
  return n->type == XML_PI_NODE && n->parent && n->parent->type == XML_DOCUMENT_NODE &&
         xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>("xml"));
}

// libxml2 writes characters of attribute values as references when the
// document names no encoding of its own; the output's encoding is named for
// the length of a write.
class EncodingNamed {
 public:
  EncodingNamed(xmlDocPtr doc, const char* encoding) : doc_(doc) {
    if (!doc_) return;
    old_ = doc_->encoding;
    doc_->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>(encoding));
  }
  // The old pointer itself goes back, so the document still owns its string; the temporary copy is
  // freed first. With a null document both ends do nothing.
  ~EncodingNamed() {
    if (!doc_) return;
    xmlFree(const_cast<xmlChar*>(doc_->encoding));
    doc_->encoding = old_;
  }
  EncodingNamed(const EncodingNamed&) = delete;
  EncodingNamed& operator=(const EncodingNamed&) = delete;

 private:
  xmlDocPtr doc_;
  const xmlChar* old_ = nullptr;
};

// libxml2's own writer, for one node; false for an unknown encoding.
bool SaveTree(xmlNodePtr n, const char* encoding, std::string* out) {
  EncodingNamed named(n->doc, encoding);
  xmlBufferPtr buffer = xmlBufferCreate();
  if (!buffer) return false;
  xmlSaveCtxtPtr ctxt = xmlSaveToBuffer(buffer, encoding, XML_SAVE_AS_XML | XML_SAVE_NO_DECL);
  if (!ctxt) {
    xmlBufferFree(buffer);
    return false;
  }
  xmlSaveTree(ctxt, n);
  // Closing flushes what the writer still holds into the buffer, so the content can be read only
  // afterwards. It does not free the buffer.
  xmlSaveClose(ctxt);
  out->append(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
              static_cast<size_t>(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  return true;
}

// Cuts from the white space before the name to the closing quote: version="1.0" encoding="UTF-8"
// standalone="yes" becomes version="1.0" standalone="yes", where the space before standalone stays
// as the separator. Data without a complete encoding value comes back unchanged.
std::string WithoutEncoding(const std::string& data) {
  size_t pos = data.find("encoding");
  if (pos == std::string::npos || DeclarationValue(data, "encoding").empty()) return data;
  size_t q = data.find_first_of("\"'", pos);
  size_t end = q == std::string::npos ? std::string::npos : data.find(data[q], q + 1);
  if (end == std::string::npos) return data;
  size_t from = pos;
  while (from > 0 && (data[from - 1] == ' ' || data[from - 1] == '\t' || data[from - 1] == '\r' ||
                      data[from - 1] == '\n'))
    --from;
  return data.substr(0, from) + data.substr(end + 1);
}

std::string Declaration(xmlNodePtr pi, bool keep_encoding) {
  std::string data = pi->content ? C(pi->content) : "";
  if (!keep_encoding) data = WithoutEncoding(data);
  return "<?xml " + data + "?>";
}

std::string Children(xmlNodePtr n) {
  std::string out;
  for (xmlNodePtr c = n->children; c; c = c->next) SaveTree(c, "UTF-8", &out);
  return out;
}

// Taken by value because the copy is upper-cased in place. Only ASCII letters are folded, so the
// locale has no effect.
bool IsUtf16Name(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name == "UTF-16" || name == "UTF-16LE" || name == "UCS-2" || name == "ISO-10646-UCS-2" ||
         name == "UNICODE";
}

}  // namespace

std::string NodeXml(xmlNodePtr n) {
  std::string out;
  switch (n->type) {
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
      for (xmlNodePtr c = n->children; c; c = c->next) {
        if (IsDeclaration(c))
          out += Declaration(c, false);
        else
          SaveTree(c, "UTF-8", &out);
        out += "\r\n";
      }
      return out;
    case XML_DOCUMENT_FRAG_NODE: return Children(n);
    case XML_ATTRIBUTE_NODE:
      SaveTree(n, "UTF-8", &out);
      // libxml2 writes an attribute with the space that separates it from what stands before it in
      // a tag; on its own it must start with its name.
      if (!out.empty() && out[0] == ' ') out.erase(0, 1);
      return out;
    case XML_PI_NODE:
      if (IsDeclaration(n)) return Declaration(n, true);
      SaveTree(n, "UTF-8", &out);
      return out;
    default: SaveTree(n, "UTF-8", &out); return out;
  }
}

bool DocumentBytes(xmlDocPtr doc, std::string* bytes) {
  std::string encoding;
  for (xmlNodePtr c = doc->children; c; c = c->next)
    if (IsDeclaration(c)) encoding = DeclarationValue(c->content ? C(c->content) : "", "encoding");
  bytes->clear();
  // The declaration and the line ends are added here as single-byte text, so 16-bit output is
  // first built whole as UTF-8 and then converted in one step.
  if (IsUtf16Name(encoding)) {
    std::string utf8;
    for (xmlNodePtr c = doc->children; c; c = c->next) {
      if (IsDeclaration(c))
        utf8 += Declaration(c, true);
      else
        SaveTree(c, "UTF-8", &utf8);
      utf8 += "\r\n";
    }
    std::u16string text = Utf8ToUtf16(utf8);
    // One byte-order mark leads, then each unit goes low byte first: U+0041 becomes 41 00. A
    // character above U+FFFF is two units, each written the same way.
    bytes->append("\xFF\xFE", 2);
    for (char16_t u : text) {
      bytes->push_back(static_cast<char>(u & 0xFF));
      bytes->push_back(static_cast<char>(u >> 8));
    }
    return true;
  }
  // libxml2 is asked for one fixed name, while the declaration still shows the name the document
  // used.
  if (IsCodePage936Name(encoding)) encoding = "GBK";
  const char* name = encoding.empty() ? "UTF-8" : encoding.c_str();
  for (xmlNodePtr c = doc->children; c; c = c->next) {
    // After a failure bytes may already hold the children written before it, so its content counts
    // only when true is returned.
    if (IsDeclaration(c))
      *bytes += Declaration(c, true);
    else if (!SaveTree(c, name, bytes))
      return false;
    *bytes += "\r\n";
  }
  return true;
}

}  // namespace xml
}  // namespace qor_platform
