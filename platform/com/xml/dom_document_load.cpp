// DomNode as a document: loading from text, bytes, local files and other
// documents, and saving to local files and other documents.
#include <algorithm>
#include <vector>

#include "platform/com/xml/dom_node_internal.h"
#include "platform/com/xml/libxml_guard_internal.h"
#include "platform/com/xml/parse_internal.h"
#include "platform/com/xml/serialize_internal.h"
#include "platform/com/xml/text_internal.h"
#include "platform/file/file.h"
#include "platform/file/file_error.h"
#include "platform/file/read_whole_file.h"
#include "platform/win/last_error.h"

namespace qor_platform {
namespace xml {

namespace {

// Script passes variables as a VARIANT that points at another one, so a single level of reference
// is taken off here. A null inner pointer returns the wrapper itself, whose type then fails the
// callers' checks. The result points into the caller's argument and is valid only as long as that
// is.
const com::VARIANT* Deref(const com::VARIANT& v) {
  if (v.vt == (com::VT_BYREF | com::VT_VARIANT) && v.pvarVal) return v.pvarVal;
  return &v;
}

// Walks with an explicit stack, so a deeply nested document cannot exhaust the call stack. The
// root element counts as 1: a root with one child element gives 2, and a document without elements
// gives 0.
int Depth(xmlDocPtr doc) {
  int deepest = 0;
  std::vector<std::pair<xmlNodePtr, int>> stack;
  for (xmlNodePtr c = doc->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) stack.emplace_back(c, 1);
  while (!stack.empty()) {
    auto [n, depth] = stack.back();
    stack.pop_back();
    if (depth > deepest) deepest = depth;
    for (xmlNodePtr c = n->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) stack.emplace_back(c, depth + 1);
  }
  return deepest;
}

// Resets the whole record first, so nothing an earlier parse noted survives beside the new code
// and reason.
void Refuse(ParseErrorRecord* error, com::LONG code, const std::u16string& reason,
            const std::u16string& url) {
  *error = ParseErrorRecord();
  error->code = code;
  error->reason = reason + u"\r\n";
  error->url = url;
}

bool WriteFile(const std::string& native, const std::string& bytes) {
  win::File file;
  // CREATE_ALWAYS empties an existing file at once, so the caller must have the complete bytes
  // ready before coming here.
  if (!file.OpenNative(native, win::GENERIC_WRITE, 0, win::CREATE_ALWAYS)) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // A DWORD holds 32 bits while size_t may hold more, so each write is capped at 1 GiB; 2.5 GiB
    // goes out as 1, 1 and 0.5.
    win::DWORD chunk = static_cast<win::DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    win::DWORD wrote = 0;
    if (!file.Write(bytes.data() + done, chunk, &wrote)) return false;
    // Advances by what was written, not by what was asked, so a short write resumes at the right
    // byte.
    done += wrote;
  }
  return file.Flush();
}

}  // namespace

namespace {

// Calls a handler's default member, when the variant holds one.
void Call(const com::VARIANT& handler) {
  if (handler.vt != com::VT_DISPATCH || !handler.pdispVal) return;
  // Holds its own reference during the call, since the handler may replace the very property that
  // keeps it alive.
  Ref<com::IDispatch> held(handler.pdispVal);
  com::DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // The result is ignored, so a handler that fails does not stop the load.
  held->Invoke(com::DISPID_VALUE, com::IID_NULL, 0, com::DISPATCH_METHOD, &none, nullptr, nullptr,
               nullptr);
}

}  // namespace

// Stores the state before calling out, so a handler that reads readyState sees the new value.
void DomNode::FireReadyState(com::LONG ready) {
  DocumentState& s = state();
  s.ready_state = ready;
  Call(s.on_ready_state_change);
}

// Common end of the loads. It takes over doc, where null means that reading or parsing failed, and
// installs a tree either way. Until ReplaceTree runs, handlers called for states 2 and 3 still see
// the previous tree.
com::HRESULT DomNode::FinishLoad(xmlDocPtr doc, ParseErrorRecord error, const std::u16string& url,
                                 com::VARIANT_BOOL* loaded) {
  DocumentState& s = state();
  // The text is in (loaded) and parsed (interactive); the checks come last.
  FireReadyState(2);
  if (doc) Call(s.on_data_available);
  FireReadyState(3);
  if (doc && s.prohibit_dtd && doc->intSubset) {
    xmlFreeDoc(doc);
    doc = nullptr;
    Refuse(&error, ParserErrorCode(XML_ERR_DOCTYPE_NOT_FINISHED), u"A DTD is prohibited.", url);
  }
  // A limit of 0 or less turns the check off. With a limit of 2, three nested elements give a
  // depth of 3 and are refused.
  if (doc && s.max_element_depth > 0 && Depth(doc) > s.max_element_depth) {
    xmlFreeDoc(doc);
    doc = nullptr;
    Refuse(&error, ParserErrorCode(XML_ERR_INTERNAL_ERROR),
           u"Elements nest deeper than MaxElementDepth allows.", url);
  }
  if (doc && s.validate_on_parse) {
    ParseErrorRecord invalid;
    com::HRESULT hr = Validate(doc, false, &invalid);
    // S_FALSE is a success code but still means the document did not pass, so the test is against
    // S_OK and not FAILED.
    if (hr != com::S_OK) {
      xmlFreeDoc(doc);
      doc = nullptr;
      error = invalid;
      error.url = url;
      // A validator that failed without filling in a code lends its HRESULT, so parseError does
      // not report zero.
      if (com::FAILED(hr) && !error.code) error.code = hr;
    }
  }
  bool ok = doc != nullptr;
  // A failed load leaves an empty document, not the old content, because node_ must point at some
  // document.
  if (!doc) doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (!doc) return com::E_OUTOFMEMORY;
  // The string is duplicated because xmlFreeDoc frees the URL along with the document.
  if (!url.empty() && !doc->URL) doc->URL = xmlStrdup(X(Utf8(url)));
  ReplaceTree(std::make_shared<DomTree>(doc));
  s.parse_error = std::move(error);
  s.url = url;
  // Comes after the tree, error and url are stored, so a handler that waits for state 4 finds all
  // three in place.
  FireReadyState(4);
  if (loaded) *loaded = ok ? com::VARIANT_TRUE : com::VARIANT_FALSE;
  return ok ? com::S_OK : com::S_FALSE;
}

com::HRESULT DomNode::loadXML(com::BSTR xml, com::VARIANT_BOOL* loaded) {
  if (loaded) *loaded = com::VARIANT_FALSE;
  if (!IsDocument()) return com::E_FAIL;
  FireReadyState(1);
  std::u16string_view text = BstrView(xml);
  ParseErrorRecord error;
  xmlDocPtr doc = nullptr;
  DocumentState& s = state();
  // The limit is in units of 1024 bytes and a UTF-16 unit takes two, so a limit of 1 admits 512
  // units and refuses 513.
  if (s.max_xml_size > 0 && text.size() * 2 > static_cast<size_t>(s.max_xml_size) * 1024)
    Refuse(&error, com::E_OUTOFMEMORY, u"The document is larger than MaxXMLSize allows.", u"");
  else
    doc = ParseText(text, "", s.preserve_white_space, &error);
  return FinishLoad(doc, std::move(error), u"", loaded);
}

// Accepts another document, a byte array or the name of a local file. Each E_INVALIDARG return
// comes before the first state change, so a wrong argument leaves the current document as it was.
com::HRESULT DomNode::load(com::VARIANT source, com::VARIANT_BOOL* loaded) {
  if (loaded) *loaded = com::VARIANT_FALSE;
  if (!IsDocument()) return com::E_FAIL;
  const com::VARIANT* v = Deref(source);
  DocumentState& s = state();
  if (v->vt == com::VT_UNKNOWN || v->vt == com::VT_DISPATCH) {
    Ref<DomNode> other = DomNode::FromInterface(v->punkVal);
    if (!other || !other->IsDocument()) return com::E_INVALIDARG;
    FireReadyState(1);
    // A deep copy, so later edits in one document do not show in the other.
    xmlDocPtr copy = xmlCopyDoc(other->tree_->doc, 1);
    if (!copy) return com::E_OUTOFMEMORY;
    return FinishLoad(copy, ParseErrorRecord(), other->state().url, loaded);
  }
  std::string bytes;
  std::u16string url;
  ParseErrorRecord error;
  if (v->vt == (com::VT_ARRAY | com::VT_UI1)) {
    if (!v->parray) return com::E_INVALIDARG;
    bytes.assign(static_cast<const char*>(v->parray->pvData), v->parray->rgsabound[0].cElements);
    FireReadyState(1);
  } else if (v->vt == com::VT_BSTR) {
    url = std::u16string(BstrView(v->bstrVal));
    FireReadyState(1);
    std::string path = LocalPathOf(url);
    // Refusals from here on go through FinishLoad, so the caller finds the reason in parseError
    // and the ready state still reaches 4.
    if (path.empty()) {
      Refuse(&error, com::E_ACCESSDENIED, u"Only local files are read: " + url, url);
      return FinishLoad(nullptr, std::move(error), url, loaded);
    }
    uint64_t limit = s.max_xml_size > 0 ? static_cast<uint64_t>(s.max_xml_size) * 1024 : kAnyFileSize;
    if (!ReadWholeNativeFile(path, &bytes, limit)) {
      // Read at once, before building the message can change the thread's last error.
      win::DWORD why = win::GetLastError();
      Refuse(&error, com::HRESULT_FROM_WIN32(why),
             why == win::ERROR_FILE_TOO_LARGE ? u"The document is larger than MaxXMLSize allows."
                                              : u"The system cannot locate the object specified: " + url,
             url);
      return FinishLoad(nullptr, std::move(error), url, loaded);
    }
  } else {
    return com::E_INVALIDARG;
  }
  // The file branch has already passed this limit to its read; this covers byte arrays too.
  if (s.max_xml_size > 0 && bytes.size() > static_cast<size_t>(s.max_xml_size) * 1024) {
    Refuse(&error, com::E_OUTOFMEMORY, u"The document is larger than MaxXMLSize allows.", url);
    return FinishLoad(nullptr, std::move(error), url, loaded);
  }
  xmlDocPtr doc = ParseBytes(bytes, Utf8(url), s.preserve_white_space, &error);
  return FinishLoad(doc, std::move(error), url, loaded);
}

com::HRESULT DomNode::save(com::VARIANT destination) {
  if (!IsDocument()) return com::E_FAIL;
  const com::VARIANT* v = Deref(destination);
  if (v->vt == com::VT_UNKNOWN || v->vt == com::VT_DISPATCH) {
    Ref<DomNode> other = DomNode::FromInterface(v->punkVal);
    if (!other || !other->IsDocument()) return com::E_INVALIDARG;
    if (other.get() == this) return com::S_OK;
    xmlDocPtr copy = xmlCopyDoc(tree_->doc, 1);
    if (!copy) return com::E_OUTOFMEMORY;
    // Only the tree and the parse error of the target change; its url and settings stay, and no
    // ready state is fired.
    other->ReplaceTree(std::make_shared<DomTree>(copy));
    other->state().parse_error = ParseErrorRecord();
    return com::S_OK;
  }
  if (v->vt != com::VT_BSTR) return com::E_INVALIDARG;
  std::string path = LocalPathOf(BstrView(v->bstrVal));
  if (path.empty()) return com::E_ACCESSDENIED;
  std::string bytes;
  {
    ErrorCapture capture;
    if (!DocumentBytes(tree_->doc, &bytes)) return com::E_FAIL;
  }
  // The file is opened only after serializing has succeeded, so a failure there leaves an existing
  // file untouched.
  if (!WriteFile(path, bytes)) return com::HRESULT_FROM_WIN32(win::GetLastError());
  return com::S_OK;
}

com::HRESULT DomNode::get_readyState(com::LONG* ready) {
  if (!ready) return com::E_INVALIDARG;
  *ready = state().ready_state;
  return com::S_OK;
}

com::HRESULT DomNode::get_parseError(com::IXMLDOMParseError** error) {
  if (!error) return com::E_INVALIDARG;
  *error = NewParseError(state().parse_error);
  return com::S_OK;
}

com::HRESULT DomNode::get_url(com::BSTR* url) {
  if (!url) return com::E_INVALIDARG;
  *url = nullptr;
  // Text loaded through loadXML has an empty url and so gives null with S_FALSE.
  if (state().url.empty()) return com::S_FALSE;
  return ReturnText(state().url, url);
}

// Loads run to their end before they return: there is nothing to stop.
com::HRESULT DomNode::abort() { return com::S_OK; }

}  // namespace xml
}  // namespace qor_platform
