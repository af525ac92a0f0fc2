// DomNode: inserting, replacing, removing and copying children.
#include <vector>

#include "platform/com/xml/dom_node_internal.h"

namespace qor_platform {
namespace xml {

namespace {

// Passes over comments, processing instructions and the DTD, and gives null for a document that
// has no root element yet.
xmlNodePtr DocumentElementOf(xmlNodePtr doc) {
  for (xmlNodePtr c = doc->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

// The node, or for a fragment its children, in order.
std::vector<xmlNodePtr> Incoming(xmlNodePtr n) {
  std::vector<xmlNodePtr> out;
  if (n->type == XML_DOCUMENT_FRAG_NODE) {
    // The pointers are collected up front because Place unlinks each node in turn, which would
    // break a walk along next.
    for (xmlNodePtr c = n->children; c; c = c->next) out.push_back(c);
  } else {
    out.push_back(n);
  }
  return out;
}

// Whether `child` may sit under `parent`, taking the place of `replacing`
// (or null); *elements counts the elements coming under a document.
bool Allowed(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr replacing, int* elements) {
  switch (parent->type) {
    case XML_DOCUMENT_NODE:
      if (child->type == XML_ELEMENT_NODE) {
        xmlNodePtr root = DocumentElementOf(parent);
        // An existing root blocks another element, unless that root is the node being moved or the
        // one being replaced.
        if (root && root != child && root != replacing) return false;
        // Counts across the whole fragment: its first element makes 1 and passes, a second makes 2
        // and is refused.
        return ++*elements == 1;
      }
      return child->type == XML_PI_NODE || child->type == XML_COMMENT_NODE;
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE:
      switch (child->type) {
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
        case XML_ENTITY_REF_NODE: return true;
        default: return false;
      }
    case XML_ATTRIBUTE_NODE: return child->type == XML_TEXT_NODE || child->type == XML_ENTITY_REF_NODE;
    default: return false;
  }
}

}  // namespace

// Shared by insertBefore, appendChild and replaceChild. Null for before means the end of the
// children. The kind and ancestry checks all run before the first link changes, so a child they
// refuse leaves both trees as they were.
com::HRESULT DomNode::Place(com::IXMLDOMNode* new_child, xmlNodePtr before, xmlNodePtr replacing,
                            Ref<DomNode>* placed) {
  if (!new_child) return com::E_INVALIDARG;
  if (!IsTreeNode() || IsReadOnly(node_)) return com::E_FAIL;
  Ref<DomNode> child = DomNode::FromInterface(new_child);
  if (!child) return com::E_INVALIDARG;
  if (!child->IsTreeNode() || child->IsDocument() || IsReadOnly(child->node_)) return com::E_FAIL;
  bool same_tree = child->tree_ == tree_;
  // Putting a node under itself or one of its descendants would close a loop in the tree.
  if (same_tree && IsAncestorOrSelf(child->node_, node_)) return com::E_FAIL;
  std::vector<xmlNodePtr> incoming = Incoming(child->node_);
  int elements = 0;
  for (xmlNodePtr n : incoming)
    if (!Allowed(node_, n, replacing, &elements)) return com::E_FAIL;
  // Must stop here: detaching the child would also unlink the position it is to be inserted at.
  if (same_tree && (child->node_ == before || child->node_ == replacing)) {
    *placed = child;  // already there
    return com::S_OK;
  }
  xmlNodePtr last = nullptr;
  for (xmlNodePtr n : incoming) {
    if (!same_tree) {
      // A libxml2 node belongs to its document, so one from another tree is copied. Taking the
      // original out of its own tree then makes the call look like a move.
      xmlNodePtr copy = xmlDocCopyNode(n, tree_->doc, 1);
      if (!copy) return com::E_OUTOFMEMORY;
      Detach(*child->tree_, n);
      KeepOrphan(*tree_, copy);
      n = copy;
    } else {
      Detach(*tree_, n);
    }
    // The position stays fixed, so A and B placed before X end up as A, B, X.
    LinkChild(*tree_, node_, n, before);
    last = n;
  }
  // The old node goes last because replaceChild also uses it as the insertion position.
  if (replacing) Detach(*tree_, replacing);
  // A fragment is returned itself, though its children have left it. For a node from another tree
  // the result wraps the copy, not the object passed in.
  if (child->node_->type == XML_DOCUMENT_FRAG_NODE)
    *placed = child;
  else
    *placed = Wrap(last);
  return com::S_OK;
}

// Gives a node only for a direct child in the same tree. Foreign objects, deeper descendants and
// namespace declarations give null, which callers report as E_INVALIDARG.
xmlNodePtr DomNode::ChildOf(com::IUnknown* p) {
  Ref<DomNode> child = DomNode::FromInterface(p);
  if (!child || child->tree_ != tree_ || !child->IsTreeNode() || !IsTreeNode()) return nullptr;
  xmlNodePtr n = child->node_;
  return DomParent(n) == node_ ? n : nullptr;
}

namespace {

// Callers may pass null when they do not want the result. The copied Ref supplies the reference
// that the caller receives.
com::HRESULT HandPlaced(const Ref<DomNode>& placed, com::IXMLDOMNode** out) {
  if (!out) return com::S_OK;
  *out = placed ? Ref<DomNode>(placed).Detach()->AsNode() : nullptr;
  return com::S_OK;
}

}  // namespace

com::HRESULT DomNode::insertBefore(com::IXMLDOMNode* new_child, com::VARIANT ref_child,
                                   com::IXMLDOMNode** inserted) {
  if (inserted) *inserted = nullptr;
  xmlNodePtr before = nullptr;
  const com::VARIANT* ref = &ref_child;
  if (ref->vt == (com::VT_BYREF | com::VT_VARIANT) && ref->pvarVal) ref = ref->pvarVal;
  if (ref->vt == com::VT_UNKNOWN || ref->vt == com::VT_DISPATCH) {
    // A null object is taken like a missing reference child: the new node goes to the end.
    if (ref->punkVal) {
      before = ChildOf(ref->punkVal);
      if (!before) return com::E_INVALIDARG;
    }
  } else if (ref->vt != com::VT_EMPTY && ref->vt != com::VT_NULL && ref->vt != com::VT_ERROR) {
    return com::E_INVALIDARG;
  }
  Ref<DomNode> placed;
  com::HRESULT hr = Place(new_child, before, nullptr, &placed);
  if (com::FAILED(hr)) return hr;
  return HandPlaced(placed, inserted);
}

com::HRESULT DomNode::appendChild(com::IXMLDOMNode* new_child, com::IXMLDOMNode** appended) {
  if (appended) *appended = nullptr;
  Ref<DomNode> placed;
  com::HRESULT hr = Place(new_child, nullptr, nullptr, &placed);
  if (com::FAILED(hr)) return hr;
  return HandPlaced(placed, appended);
}

com::HRESULT DomNode::replaceChild(com::IXMLDOMNode* new_child, com::IXMLDOMNode* old_child,
                                   com::IXMLDOMNode** replaced) {
  if (replaced) *replaced = nullptr;
  if (!old_child) return com::E_INVALIDARG;
  xmlNodePtr old = ChildOf(old_child);
  if (!old) return com::E_INVALIDARG;
  Ref<DomNode> placed;
  com::HRESULT hr = Place(new_child, old, old, &placed);
  if (com::FAILED(hr)) return hr;
  // The old node is unlinked but still exists, so it can be wrapped and returned. Replacing a node
  // with itself returns it still in place.
  return HandPlaced(Wrap(old), replaced);
}

com::HRESULT DomNode::removeChild(com::IXMLDOMNode* child, com::IXMLDOMNode** removed) {
  if (removed) *removed = nullptr;
  if (!child) return com::E_INVALIDARG;
  xmlNodePtr n = ChildOf(child);
  if (!n) return com::E_INVALIDARG;
  // The document type can be reached as a child but not removed.
  if (IsReadOnly(node_) || n->type == XML_DTD_NODE) return com::E_FAIL;
  Detach(*tree_, n);
  return HandPlaced(Wrap(n), removed);
}

com::HRESULT DomNode::cloneNode(com::VARIANT_BOOL deep, com::IXMLDOMNode** clone) {
  if (!clone) return com::E_INVALIDARG;
  *clone = nullptr;
  if (IsDocument()) {
    // NewDocument turns a failed copy into an empty Ref, so the one check below covers both steps.
    Ref<DomNode> copy = NewDocument(xmlCopyDoc(tree_->doc, deep ? 1 : 0));
    if (!copy) return com::E_OUTOFMEMORY;
    DocumentState& from = *state_;
    DocumentState& to = *copy->state_;
    // Settings and url carry over. Event handlers, schemas, parse error and ready state do not, so
    // the clone starts with its own.
    to.async = from.async;
    to.validate_on_parse = from.validate_on_parse;
    to.resolve_externals = from.resolve_externals;
    to.preserve_white_space = from.preserve_white_space;
    to.selection_namespaces = from.selection_namespaces;
    to.namespaces = from.namespaces;
    to.prohibit_dtd = from.prohibit_dtd;
    to.allow_document_function = from.allow_document_function;
    to.max_element_depth = from.max_element_depth;
    to.max_xml_size = from.max_xml_size;
    to.url = from.url;
    *clone = copy.Detach()->AsNode();
    return com::S_OK;
  }
  xmlNodePtr copy = nullptr;
  if (ns_) {
    std::string name =
        ns_->prefix ? std::string("xmlns:") + reinterpret_cast<const char*>(ns_->prefix) : "xmlns";
    // The declaration has no node to copy, so a real attribute named xmlns or xmlns:prefix is made
    // from it.
    copy = reinterpret_cast<xmlNodePtr>(
        xmlNewDocProp(tree_->doc, reinterpret_cast<const xmlChar*>(name.c_str()), ns_->href));
  } else if (!notation_ && node_->type != XML_ENTITY_DECL && node_->type != XML_DTD_NODE) {
    // For libxml2, 1 copies everything below the node, and 2 copies attributes and namespaces
    // without children; 0 would lose the attributes of a shallow clone.
    copy = xmlDocCopyNode(node_, tree_->doc, deep ? 1 : 2);
  }
  // Notations, entities and document types arrive here with no copy and are refused.
  if (!copy) return com::E_FAIL;
  // Freeing a document reaches only linked nodes, so the tree has to keep track of a copy without
  // a parent.
  KeepOrphan(*tree_, copy);
  return HandNode(copy, clone);
}

}  // namespace xml
}  // namespace qor_platform
