/*
 * Keeps schema documents by target namespace and compiles them into one libxml2 schema to validate
 * documents against. Changes made through add, remove and addCollection are compiled at once, and
 * an add or a merge that does not compile puts the earlier set back. Validation from outside comes
 * in through a COM pointer, which must lead to this file's own collection class, and runs on the
 * schema compiled last. A second, read-only collection does nothing but list namespace URIs.
 */
#include <libxml/xmlschemas.h>

#include <vector>

#include "platform/com/xml/dom_node_internal.h"
#include "platform/com/xml/libxml_guard_internal.h"
#include "platform/com/xml/parse_internal.h"
#include "platform/com/xml/schema_cache_internal.h"
#include "platform/com/xml/serialize_internal.h"
#include "platform/com/xml/text_internal.h"
#include "platform/file/read_whole_file.h"
#include "platform/win/last_error.h"

namespace qor_platform {
namespace xml {

namespace {

// An id private to this file. SchemaCache answers it with its own address, which is how Of gets
// from an interface back to the class.
inline constexpr com::IID kSchemaCacheSelfIid = {
    0x51F2C8A0, 0x6B1D, 0x4F4E, {0x9C, 0x11, 0x2A, 0x6E, 0x0D, 0x71, 0x3B, 0x02}};

const char kXsdUri[] = "http://www.w3.org/2001/XMLSchema";

// Enough for an attribute value in double quotes, where '>' and the apostrophe may stand as they
// are: a&b becomes a&amp;b.
std::string Escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

class SchemaCache final : public ComObject<com::IXMLDOMSchemaCollection2> {
 public:
  ~SchemaCache() override {
    if (compiled_) xmlSchemaFree(compiled_);
  }

  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    if (!out) return com::E_POINTER;
    // This gives a SchemaCache pointer, not an interface pointer, and must be cast back to exactly
    // that type, as Of does.
    if (iid == kSchemaCacheSelfIid) {
      *out = this;
    } else if (iid == com::IID_IUnknown || iid == com::IID_IDispatch ||
               iid == com::IID_IXMLDOMSchemaCollection || iid == com::IID_IXMLDOMSchemaCollection2) {
      *out = static_cast<com::IXMLDOMSchemaCollection2*>(this);
    } else {
      *out = nullptr;
      return com::E_NOINTERFACE;
    }
    AddRef();
    return com::S_OK;
  }

  com::HRESULT add(com::BSTR namespace_uri, com::VARIANT schema) override {
    std::string ns = Utf8(namespace_uri);
    const com::VARIANT* v = &schema;
    // Script callers may pass a variable by reference; one level of it is unwrapped.
    if (v->vt == (com::VT_BYREF | com::VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    // Adding an empty or null value takes the namespace out of the collection.
    if (v->vt == com::VT_EMPTY || v->vt == com::VT_NULL) return remove(namespace_uri);
    Entry entry;
    entry.ns = ns;
    if (v->vt == com::VT_BSTR) {
      std::string path = LocalPathOf(BstrView(v->bstrVal));
      if (path.empty()) return com::E_ACCESSDENIED;
      if (!ReadWholeNativeFile(path, &entry.bytes, 64ull << 20))
        return com::HRESULT_FROM_WIN32(win::GetLastError());
      ParseErrorRecord error;
      // White space is kept, so the document that get hands out has the text nodes of the file.
      // The error record stays here; the caller sees only E_FAIL.
      xmlDocPtr doc = ParseBytes(entry.bytes, path, true, &error);
      if (!doc) return com::E_FAIL;
      entry.document = DomNode::NewDocument(doc);
      entry.uri = path;
    } else if ((v->vt == com::VT_UNKNOWN || v->vt == com::VT_DISPATCH) && v->punkVal) {
      Ref<DomNode> node = DomNode::FromInterface(v->punkVal);
      if (!node || !node->IsDocument()) return com::E_INVALIDARG;
      entry.document = node;
      // The text is taken now, so later edits to the caller's document do not reach Compile until
      // it is added again.
      entry.bytes = NodeXml(node->node());
      const xmlChar* url = node->tree()->doc->URL;
      // A document without a URL gets a numbered name, qor-schema-1.xsd for the first, so that two
      // of them never share the location under which Compile serves their text.
      entry.uri = url ? C(url) : "qor-schema-" + std::to_string(++made_) + ".xsd";
    } else {
      return com::E_INVALIDARG;
    }
    // The schema must be one, and for this namespace.
    xmlNodePtr root = xmlDocGetRootElement(entry.document->tree()->doc);
    // The root is recognised by namespace URI, so any prefix will do.
    if (!root || !root->ns || !xmlStrEqual(root->ns->href, X(std::string(kXsdUri))) ||
        !xmlStrEqual(root->name, reinterpret_cast<const xmlChar*>("schema")))
      return com::E_FAIL;
    xmlChar* target = xmlGetNoNsProp(root, reinterpret_cast<const xmlChar*>("targetNamespace"));
    // A missing targetNamespace counts as the empty namespace. The comparison has to come before
    // xmlFree, since it reads the string.
    bool matches = ns == (target ? C(target) : "");
    xmlFree(target);
    if (!matches) return com::E_FAIL;
    // Up to here entries_ is untouched, so the refusals above need no undoing. Compile frees the
    // old schema before it builds the new one, so after a failure the old entries are put back and
    // compiled again.
    std::vector<Entry> before = entries_;
    Put(std::move(entry));
    com::HRESULT hr = Compile();
    if (com::FAILED(hr)) {
      entries_ = std::move(before);
      Compile();
    }
    return hr;
  }
  com::HRESULT get(com::BSTR namespace_uri, com::IXMLDOMNode** schema) override {
    if (!schema) return com::E_INVALIDARG;
    *schema = nullptr;
    std::string ns = Utf8(namespace_uri);
    // A namespace that is not in the collection is no error: the result is S_FALSE with a null
    // node.
    for (const Entry& e : entries_)
      if (e.ns == ns) return Hand(e.document->AsNode(), schema);
    return com::S_FALSE;
  }
  com::HRESULT remove(com::BSTR namespace_uri) override {
    std::string ns = Utf8(namespace_uri);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->ns == ns) {
        entries_.erase(it);
        // Put keeps one entry for a namespace, so there is no second one to look for, and the
        // iterator that erase made invalid is not used again. Removing an unknown namespace gives
        // S_OK.
        return Compile();
      }
    }
    return com::S_OK;
  }
  com::HRESULT get_length(com::LONG* length) override {
    if (!length) return com::E_INVALIDARG;
    *length = static_cast<com::LONG>(entries_.size());
    return com::S_OK;
  }
  com::HRESULT get_namespaceURI(com::LONG index, com::BSTR* uri) override {
    if (!uri) return com::E_INVALIDARG;
    *uri = nullptr;
    // Counts from 0, in the order in which the namespaces were first added.
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return com::E_INVALIDARG;
    return ReturnUtf8(entries_[static_cast<size_t>(index)].ns, uri);
  }
  com::HRESULT addCollection(com::IXMLDOMSchemaCollection* other) override {
    // Of returns the collection with a reference, which both ways out below must release.
    SchemaCache* from = Of(other);
    if (!from) return com::E_INVALIDARG;
    if (from == this) {
      from->Release();
      return com::S_OK;
    }
    std::vector<Entry> before = entries_;
    // Where both collections have a namespace, the other one's schema wins. The entries are
    // copied, so later additions to the other collection do not show up here.
    for (const Entry& e : from->entries_) Put(e);
    from->Release();
    com::HRESULT hr = Compile();
    if (com::FAILED(hr)) {
      entries_ = std::move(before);
      Compile();
    }
    return hr;
  }
  com::HRESULT get__newEnum(com::IUnknown** enumerator) override {
    if (enumerator) *enumerator = nullptr;
    return com::E_NOTIMPL;
  }
  // Compiles again from the stored text; the added files themselves are not read again.
  com::HRESULT validate() override { return Compile(); }
  com::HRESULT put_validateOnLoad(com::VARIANT_BOOL validate) override {
    // Any value but 0 counts as true and reads back as VARIANT_TRUE.
    validate_on_load_ = validate != 0;
    return com::S_OK;
  }
  com::HRESULT get_validateOnLoad(com::VARIANT_BOOL* validate) override {
    if (!validate) return com::E_INVALIDARG;
    *validate = validate_on_load_ ? com::VARIANT_TRUE : com::VARIANT_FALSE;
    return com::S_OK;
  }
  // The schema object model has no stand-in over libxml2.
  com::HRESULT getSchema(com::BSTR, com::ISchema** schema) override {
    if (schema) *schema = nullptr;
    return com::E_NOTIMPL;
  }
  com::HRESULT getDeclaration(com::IXMLDOMNode*, com::ISchemaItem** item) override {
    if (item) *item = nullptr;
    return com::E_NOTIMPL;
  }

  // Our collection behind an interface (with a reference), or null.
  static SchemaCache* Of(com::IUnknown* p) {
    void* self = nullptr;
    if (!p || com::FAILED(p->QueryInterface(kSchemaCacheSelfIid, &self))) return nullptr;
    return static_cast<SchemaCache*>(self);
  }

  com::HRESULT Validate(xmlDocPtr doc, ParseErrorRecord* error) {
    // An empty collection has no compiled schema and so nothing to object to.
    if (!compiled_) return com::S_OK;
    ErrorCapture capture;
    ResourceScope nothing(ResourceScope::kNothing);
    xmlSchemaValidCtxtPtr ctxt = xmlSchemaNewValidCtxt(compiled_);
    if (!ctxt) return com::E_OUTOFMEMORY;
    int result = xmlSchemaValidateDoc(ctxt, doc);
    xmlSchemaFreeValidCtxt(ctxt);
    if (result == 0) return com::S_OK;
    const CapturedError* first = capture.First();
    CapturedError fallback;
    fallback.code = XML_SCHEMAV_INTERNAL;
    fallback.message = "The document is not valid against the schemas.";
    // No source text is at hand, so the record gets the line number but neither the text of the
    // line nor a file position.
    FillParseError(first ? *first : fallback, u"", doc->URL ? Utf16(doc->URL) : u"", error);
    // libxml2 gives a positive code for a document that breaks the schema and a negative one when
    // validation itself failed.
    return result > 0 ? com::S_FALSE : com::E_FAIL;
  }

 private:
  struct Entry {
    std::string ns;
    Ref<DomNode> document;
    std::string uri;    // where the schema was found, or a name of our own
    std::string bytes;  // its text, served under uri while compiling
  };

  void Put(Entry entry) {
    for (Entry& e : entries_) {
      if (e.ns == entry.ns) {
        // Replacing in place keeps the namespace's index.
        e = std::move(entry);
        return;
      }
    }
    entries_.push_back(std::move(entry));
  }

  // One schema that imports every namespace's schema.
  com::HRESULT Compile() {
    // compiled_ is null from here until a parse succeeds, so a failed compile never leaves a freed
    // schema behind.
    if (compiled_) xmlSchemaFree(compiled_);
    compiled_ = nullptr;
    if (entries_.empty()) return com::S_OK;
    std::string driver = std::string("<xs:schema xmlns:xs=\"") + kXsdUri + "\">";
    ErrorCapture capture;
    ResourceScope scope(ResourceScope::kLocalFiles);
    for (const Entry& e : entries_) {
      // The text is served under the same uri that the driver names, so libxml2 gets the stored
      // bytes for it. A schema without a namespace is included, because an import without one is
      // not allowed in a driver that has no target namespace itself. For "urn:a" at a.xsd the line
      // is <xs:import namespace="urn:a" schemaLocation="a.xsd"/>.
      scope.Serve(e.uri, e.bytes);
      if (e.ns.empty())
        driver += "<xs:include schemaLocation=\"" + Escaped(e.uri) + "\"/>";
      else
        driver +=
            "<xs:import namespace=\"" + Escaped(e.ns) + "\" schemaLocation=\"" + Escaped(e.uri) + "\"/>";
    }
    driver += "</xs:schema>";
    // The context points into driver's buffer without copying it, so the string must stay
    // unchanged until the parse is done.
    xmlSchemaParserCtxtPtr parser =
        xmlSchemaNewMemParserCtxt(driver.data(), static_cast<int>(driver.size()));
    if (!parser) return com::E_OUTOFMEMORY;
    compiled_ = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    // A captured error fails the compile even if libxml2 returned a schema, so a set that loaded
    // only in part is not put to use.
    if (!compiled_ || capture.First()) {
      if (compiled_) xmlSchemaFree(compiled_);
      compiled_ = nullptr;
      return com::E_FAIL;
    }
    return com::S_OK;
  }

  std::vector<Entry> entries_;
  // Owned here; null when the collection is empty or the last compile failed.
  xmlSchemaPtr compiled_ = nullptr;
  bool validate_on_load_ = true;
  int made_ = 0;
};

// Holds names but no schemas, so get finds nothing and every change is refused with
// E_ACCESSDENIED. It does not answer the private id, so ValidateWithSchemas turns it down.
class NamespaceList final : public ComObject<com::IXMLDOMSchemaCollection> {
 public:
  explicit NamespaceList(std::vector<std::u16string> uris) : uris_(std::move(uris)) {}

  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    if (!out) return com::E_POINTER;
    if (iid == com::IID_IUnknown || iid == com::IID_IDispatch ||
        iid == com::IID_IXMLDOMSchemaCollection) {
      *out = static_cast<com::IXMLDOMSchemaCollection*>(this);
      AddRef();
      return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }
  com::HRESULT add(com::BSTR, com::VARIANT) override { return com::E_ACCESSDENIED; }
  com::HRESULT get(com::BSTR, com::IXMLDOMNode** schema) override {
    if (!schema) return com::E_INVALIDARG;
    *schema = nullptr;
    return com::S_FALSE;
  }
  com::HRESULT remove(com::BSTR) override { return com::E_ACCESSDENIED; }
  com::HRESULT get_length(com::LONG* length) override {
    if (!length) return com::E_INVALIDARG;
    *length = static_cast<com::LONG>(uris_.size());
    return com::S_OK;
  }
  com::HRESULT get_namespaceURI(com::LONG index, com::BSTR* uri) override {
    if (!uri) return com::E_INVALIDARG;
    *uri = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= uris_.size()) return com::E_INVALIDARG;
    return ReturnText(uris_[static_cast<size_t>(index)], uri);
  }
  com::HRESULT addCollection(com::IXMLDOMSchemaCollection*) override { return com::E_ACCESSDENIED; }
  com::HRESULT get__newEnum(com::IUnknown** enumerator) override {
    if (enumerator) *enumerator = nullptr;
    return com::E_NOTIMPL;
  }

 private:
  std::vector<std::u16string> uris_;
};

}  // namespace

com::HRESULT NewSchemaCache(com::REFIID iid, void** out) {
  EnsureLibxml();
  Ref<SchemaCache> made = Ref<SchemaCache>::Adopt(new SchemaCache());
  // The caller gets a reference of its own here. For an unknown id it gets a null pointer and
  // E_NOINTERFACE.
  return made->QueryInterface(iid, out);
}

com::HRESULT ValidateWithSchemas(com::IUnknown* collection, xmlDocPtr doc, ParseErrorRecord* error) {
  // Null and collections of another class are refused. The reference from Of keeps the cache alive
  // through the validation and is released after it.
  SchemaCache* cache = SchemaCache::Of(collection);
  if (!cache) return com::E_INVALIDARG;
  com::HRESULT hr = cache->Validate(doc, error);
  cache->Release();
  return hr;
}

com::IXMLDOMSchemaCollection* NewNamespaceList(std::vector<std::u16string> uris) {
  return new NamespaceList(std::move(uris));
}

}  // namespace xml
}  // namespace qor_platform
