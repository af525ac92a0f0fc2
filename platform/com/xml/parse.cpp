/*
 * Turns UTF-16 text or raw bytes into a libxml2 tree, or into an error record when the input is
 * not well formed. ParseText and ParseBytes settle how the input is encoded and both end in Parse,
 * which runs libxml2 with its errors captured and then reshapes the tree: entity content goes,
 * blank text goes unless it is to be kept, and the XML declaration is put in front as a node. The
 * caller owns the tree that comes back.
 */
#include "platform/com/xml/parse_internal.h"

#include <libxml/parserInternals.h>

#include <climits>
#include <utility>
#include <vector>

#include "platform/com/xml/libxml_guard_internal.h"
#include "platform/com/xml/text_internal.h"
#include "platform/text/code_page.h"

namespace qor_platform {
namespace xml {

namespace {

// Null and empty content count as blank. Only XML's four white-space characters do otherwise, so a
// no-break space makes text that is kept.
bool AllSpace(const xmlChar* s) {
  if (!s) return true;
  for (; *s; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
  return true;
}

// Drops white-space-only text nodes, except under xml:space="preserve".
void StripWhiteSpace(xmlDocPtr doc) {
  // A stack of our own instead of recursion, so a deeply nested document cannot exhaust the call
  // stack. The flag beside each element is the xml:space state it inherits from its parent.
  std::vector<std::pair<xmlNodePtr, bool>> stack;
  for (xmlNodePtr c = doc->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) stack.emplace_back(c, false);
  while (!stack.empty()) {
    auto [element, preserve] = stack.back();
    stack.pop_back();
    for (xmlAttrPtr a = element->properties; a; a = a->next) {
      // xml:space is matched by namespace URI and local name. An attribute with an empty value has
      // no child node and is skipped before its content is read; a value other than "preserve" or
      // "default" leaves the inherited state as it was.
      if (!a->ns || !xmlStrEqual(a->ns->href, XML_XML_NAMESPACE) ||
          !xmlStrEqual(a->name, reinterpret_cast<const xmlChar*>("space")) || !a->children)
        continue;
      if (xmlStrEqual(a->children->content, reinterpret_cast<const xmlChar*>("preserve")))
        preserve = true;
      else if (xmlStrEqual(a->children->content, reinterpret_cast<const xmlChar*>("default")))
        preserve = false;
    }
    for (xmlNodePtr c = element->children; c;) {
      // Read before the node may be freed below.
      xmlNodePtr next = c->next;
      if (c->type == XML_ELEMENT_NODE) {
        stack.emplace_back(c, preserve);
      } else if (c->type == XML_TEXT_NODE && !preserve && AllSpace(c->content)) {
        // xmlFreeNode does not unlink, so without this step the neighbours would keep pointers to
        // freed memory. CDATA sections have a node type of their own and stay even when blank.
        xmlUnlinkNode(c);
        xmlFreeNode(c);
      }
      c = next;
    }
  }
}

// How the first characters of a file's bytes are laid out.
enum class Layout { kBytes, kUtf16Le, kUtf16Be };

// The layout and where the text starts (after a byte-order mark).
Layout LayoutOf(const std::string& bytes, size_t* start) {
  // Past the end this gives 0x100, which equals no byte, so the tests below need no length checks
  // for short or empty input.
  auto at = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100; };
  *start = 0;
  if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    *start = 3;
    return Layout::kBytes;
  }
  if (at(0) == 0xFF && at(1) == 0xFE) {
    *start = 2;
    return Layout::kUtf16Le;
  }
  if (at(0) == 0xFE && at(1) == 0xFF) {
    *start = 2;
    return Layout::kUtf16Be;
  }
  // Without a mark, a zero byte next to '<' gives UTF-16 away: 3C 00 is little-endian, 00 3C
  // big-endian. *start stays 0, as there is nothing to skip.
  if (at(0) == '<' && at(1) == 0) return Layout::kUtf16Le;
  if (at(0) == 0 && at(1) == '<') return Layout::kUtf16Be;
  return Layout::kBytes;
}

// The declaration's data when the bytes start with one.
std::string LeadingDeclaration(const std::string& bytes) {
  size_t i;
  Layout layout = LayoutOf(bytes, &i);
  size_t unit = layout == Layout::kBytes ? 1 : 2;
  std::string ascii;
  // Narrows the text to one byte a character and stops at "?>", at 1024 characters, or at a UTF-16
  // unit whose high byte is not zero. A lone last byte of UTF-16 is left unread.
  for (; i + unit <= bytes.size() && ascii.size() < 1024; i += unit) {
    char c = bytes[i];
    if (layout == Layout::kUtf16Le) {
      if (bytes[i + 1] != 0) break;
    } else if (layout == Layout::kUtf16Be) {
      if (bytes[i] != 0) break;
      c = bytes[i + 1];
    }
    ascii += c;
    if (ascii.size() >= 2 && ascii.compare(ascii.size() - 2, 2, "?>") == 0) break;
  }
  // Eight is the length of "<?xml", one space and "?>". The white space demanded next keeps
  // "<?xml-stylesheet" from passing as a declaration.
  if (ascii.size() < 8 || ascii.compare(0, 5, "<?xml") != 0) return {};
  char after = ascii[5];
  if (after != ' ' && after != '\t' && after != '\r' && after != '\n') return {};
  size_t end = ascii.find("?>");
  if (end == std::string::npos) return {};
  // From <?xml version="1.0"?> this cuts ' version="1.0"', and the trim leaves 'version="1.0"'.
  std::string data = ascii.substr(5, end - 5);
  size_t b = data.find_first_not_of(" \t\r\n");
  size_t e = data.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : data.substr(b, e - b + 1);
}

// Entities are never expanded, so their parsed content is dropped: a
// reference then has no text, and XPath's and XSLT's string values (which
// would otherwise expand every reference, each time) stay as small as the
// text that was parsed.
void DropEntityContent(xmlDocPtr doc) {
  if (!doc->intSubset && !doc->extSubset) return;  // no declarations, no references
  std::vector<xmlNodePtr> stack;
  for (xmlNodePtr c = doc->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) stack.push_back(c);
  while (!stack.empty()) {
    xmlNodePtr n = stack.back();
    stack.pop_back();
    if (n->type == XML_ENTITY_REF_NODE) {
      // The children of a reference point to the entity's declaration, which belongs to the DTD,
      // so they are cleared and not freed. Going on at once keeps the walk out of the DTD.
      n->children = n->last = nullptr;
      continue;
    }
    if (n->type == XML_ELEMENT_NODE)
      for (xmlAttrPtr a = n->properties; a; a = a->next)
        for (xmlNodePtr c = a->children; c; c = c->next)
          if (c->type == XML_ENTITY_REF_NODE) c->children = c->last = nullptr;
    for (xmlNodePtr c = n->children; c; c = c->next) stack.push_back(c);
  }
  for (xmlDtdPtr dtd : {doc->intSubset, doc->extSubset}) {
    if (!dtd) continue;
    for (xmlNodePtr c = dtd->children; c; c = c->next) {
      if (c->type != XML_ENTITY_DECL || !c->children) continue;
      // The content is unhooked from its declaration before it is freed, so that freeing the DTD
      // later does not reach it a second time.
      xmlNodePtr content = c->children;
      c->children = c->last = nullptr;
      for (xmlNodePtr k = content; k; k = k->next) k->parent = nullptr;
      xmlFreeNodeList(content);
    }
  }
}

void AddDeclarationNode(xmlDocPtr doc, const std::string& data) {
  if (data.empty()) return;
  xmlNodePtr pi = xmlNewDocPI(doc, reinterpret_cast<const xmlChar*>("xml"), X(data));
  if (!pi) return;
  // Linked in by hand at the head of the document's list. In a document without children the new
  // node is also the last one.
  pi->parent = reinterpret_cast<xmlNodePtr>(doc);
  pi->next = doc->children;
  if (doc->children)
    doc->children->prev = pi;
  else
    doc->last = pi;
  doc->children = pi;
}

}  // namespace

// Taken by value because it is lowered in place, for ASCII letters only and so whatever the
// locale. The whole name must match: "GB2312" does, "gb18030" does not.
bool IsCodePage936Name(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  static const char* const kNames[] = {"gb2312", "gbk",      "cp936",      "ms936",  "windows-936", "936",
                                       "x-gbk",  "csgb2312", "gb_2312-80", "euc-cn", "x-euc-cn"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

namespace {

// The line `line` (from 1) of the text, without its end.
std::u16string_view Line(std::u16string_view text, int line, size_t* start) {
  size_t pos = 0;
  for (int l = 1; l < line && pos < text.size(); ++l) {
    size_t nl = text.find(u'\n', pos);
    if (nl == std::u16string_view::npos) {
      pos = text.size();
      break;
    }
    pos = nl + 1;
  }
  *start = pos;
  size_t end = text.find(u'\n', pos);
  if (end == std::u16string_view::npos) end = text.size();
  if (end > pos && text[end - 1] == u'\r') --end;
  return text.substr(pos, end - pos);
}

// With force_utf8 the bytes were converted already, and XML_PARSE_IGNORE_ENC keeps a declaration
// that still says "gb2312" from having them decoded again. `source` serves only to place errors.
xmlDocPtr Parse(const std::string& bytes, bool force_utf8, std::u16string_view source,
                const std::string& url, bool preserve_white_space, ParseErrorRecord* error) {
  ErrorCapture capture;
  ResourceScope nothing(ResourceScope::kNothing);
  *error = ParseErrorRecord();
  std::u16string url16 = Utf16(url);
  // xmlReadMemory takes the size as an int, so a larger one would not survive the cast below.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    error->code = com::E_OUTOFMEMORY;
    error->reason = u"The document is too large.\r\n";
    error->url = url16;
    return nullptr;
  }
  // xmlReadMemory reads the caller's bytes in place (a context of our own
  // would copy them and move them along as it parses, at a third of the speed).
  // Without white space kept, libxml2 leaves out what it sees as blanks as it
  // parses (never under xml:space="preserve"); StripWhiteSpace drops the rest.
  int options = kSafeParseOptions | (force_utf8 ? XML_PARSE_IGNORE_ENC : 0) |
                (preserve_white_space ? 0 : XML_PARSE_NOBLANKS);
  xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()),
                                url.empty() ? nullptr : url.c_str(), nullptr, options);
  // A document with an undeclared prefix comes back, but is not well formed.
  bool ok = doc != nullptr;
  for (const CapturedError& e : capture.errors())
    if (e.domain == XML_FROM_NAMESPACE && e.level >= XML_ERR_ERROR) ok = false;
  if (!ok) {
    if (doc) xmlFreeDoc(doc);
    const CapturedError* first = capture.First();
    CapturedError fallback;
    // Stands in when nothing was captured, so that a failure still carries a code and a reason.
    fallback.code = XML_ERR_INTERNAL_ERROR;
    fallback.message = "The document could not be parsed.";
    FillParseError(first ? *first : fallback, source, url16, error);
    return nullptr;
  }
  DropEntityContent(doc);
  if (!preserve_white_space) StripWhiteSpace(doc);
  // libxml2 makes no node for the declaration, so it is read from the bytes again.
  AddDeclarationNode(doc, LeadingDeclaration(bytes));
  return doc;
}

}  // namespace

void FillParseError(const CapturedError& e, std::u16string_view source, const std::u16string& url,
                    ParseErrorRecord* error) {
  // libxml2's error 76, a mismatched end tag, becomes 0xC00C004C.
  error->code = ParserErrorCode(e.code ? e.code : XML_ERR_INTERNAL_ERROR);
  error->url = url;
  error->reason = Utf16(e.message) + u"\r\n";
  error->line = e.line;
  error->linepos = e.column;
  if (e.line > 0 && !source.empty()) {
    size_t start = 0;
    error->src_text = std::u16string(Line(source, e.line, &start));
    // The line's offset plus the column, which counts from 1: a line starting at 3 with column 2
    // gives 4. Without a column it is the start of the line.
    error->filepos = static_cast<com::LONG>(start) + (e.column > 0 ? e.column - 1 : 0);
  }
}

std::string DeclarationValue(const std::string& data, const std::string& name) {
  size_t pos = 0;
  while ((pos = data.find(name, pos)) != std::string::npos) {
    size_t p = pos + name.size();
    // The name must start the data or follow white space, and an '=' must come after it, so
    // "encoding" is not found inside a longer name. For 'version="1.0" encoding="GBK"' the second
    // name passes and GBK is returned.
    bool starts = pos == 0 || data[pos - 1] == ' ' || data[pos - 1] == '\t' || data[pos - 1] == '\r' ||
                  data[pos - 1] == '\n';
    while (p < data.size() && (data[p] == ' ' || data[p] == '\t' || data[p] == '\r' || data[p] == '\n'))
      ++p;
    if (starts && p < data.size() && data[p] == '=') {
      ++p;
      while (p < data.size() && (data[p] == ' ' || data[p] == '\t' || data[p] == '\r' || data[p] == '\n'))
        ++p;
      if (p < data.size() && (data[p] == '"' || data[p] == '\'')) {
        // Only the same kind of quote closes the value. A name with '=' but no complete quoted
        // value ends the search with an empty result.
        size_t end = data.find(data[p], p + 1);
        if (end != std::string::npos) return data.substr(p + 1, end - p - 1);
      }
      return {};
    }
    pos = p;
  }
  return {};
}

xmlDocPtr ParseText(std::u16string_view text, const std::string& url, bool preserve_white_space,
                    ParseErrorRecord* error) {
  return Parse(Utf8(text), true, text, url, preserve_white_space, error);
}

xmlDocPtr ParseBytes(const std::string& bytes, const std::string& url, bool preserve_white_space,
                     ParseErrorRecord* error) {
  size_t start;
  // The declared name counts only for single-byte text without a mark; a mark or a UTF-16 layout
  // has already decided how the bytes read.
  bool plain = LayoutOf(bytes, &start) == Layout::kBytes && start == 0;
  if (plain && IsCodePage936Name(DeclarationValue(LeadingDeclaration(bytes), "encoding"))) {
    std::u16string text = GbkToUtf16(bytes);
    return Parse(Utf8(text), true, text, url, preserve_white_space, error);
  }
  // The source, as far as it reads as UTF-8, places an error's line.
  return Parse(bytes, false, Utf16(bytes), url, preserve_white_space, error);
}

}  // namespace xml
}  // namespace qor_platform
