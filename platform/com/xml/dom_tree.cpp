/*
 * Presents a libxml2 tree as a DOM and edits it while keeping removed nodes allocated. The
 * navigation functions share one visibility test to skip nodes the DOM hides. The editing
 * functions set the links themselves, move nodes between their parents and the orphan set, and
 * raise the generation counter so that a cached walk can be seen to be stale. The destructor frees
 * what the set still holds and then the document.
 */
#include "platform/com/xml/dom_tree_internal.h"

#include <libxml/entities.h>

#include "platform/debug/check.h"

namespace qor_platform {
namespace xml {

namespace {

// Attributes and DTDs are structs of their own, not xmlNode, so each goes to its matching free
// function.
void FreeOrphan(xmlNodePtr n) {
  switch (n->type) {
    case XML_ATTRIBUTE_NODE: xmlFreeProp(reinterpret_cast<xmlAttrPtr>(n)); break;
    case XML_DTD_NODE: xmlFreeDtd(reinterpret_cast<xmlDtdPtr>(n)); break;
    default: xmlFreeNode(n); break;
  }
}

// Parameter entities have the same node type as general ones; only etype tells them apart.
bool IsGeneralEntity(xmlNodePtr n) {
  if (n->type != XML_ENTITY_DECL) return false;
  auto* e = reinterpret_cast<xmlEntityPtr>(n);
  return e->etype == XML_INTERNAL_GENERAL_ENTITY || e->etype == XML_EXTERNAL_GENERAL_PARSED_ENTITY ||
         e->etype == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY;
}

// Whether child shows in the DOM under its parent.
bool Shown(xmlNodePtr child) {
  xmlNodePtr parent = child->parent;
  if (parent && parent->type == XML_DTD_NODE) return IsGeneralEntity(child);
  return IsDomNode(child) && child->type != XML_ENTITY_DECL;
}

// In libxml2 an entity reference's children pointer leads to the declaration in the DTD, so
// following it would walk out of the subtree.
bool HasNoDomChildren(xmlNodePtr n) {
  switch (n->type) {
    case XML_ENTITY_REF_NODE:
    case XML_ENTITY_DECL:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return true;
    default: return false;
  }
}

}  // namespace

DomTree::DomTree(xmlDocPtr d) : doc(d) {}

// Loose namespaces go after the orphans whose attributes may point at them. The document goes last
// because libxml2 consults its string dictionary when it frees a node.
DomTree::~DomTree() {
  QOR_DCHECK_MSG(objects.empty(), "a node object outlived its tree");
  // Orphans first: freeing an attribute may touch the document's id table.
  for (xmlNodePtr n : orphans) FreeOrphan(n);
  orphans.clear();
  for (xmlNsPtr ns : loose_namespaces) xmlFreeNs(ns);
  if (doc) xmlFreeDoc(doc);
}

bool IsDomNode(xmlNodePtr n) {
  switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
    case XML_ENTITY_DECL:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
    case XML_DOCUMENT_NODE:
    case XML_DTD_NODE:
    case XML_DOCUMENT_FRAG_NODE: return true;
    default: return false;
  }
}

xmlNodePtr DomFirstChild(xmlNodePtr n) {
  if (HasNoDomChildren(n)) return nullptr;
  xmlNodePtr c = n->children;
  while (c && !Shown(c)) c = c->next;
  return c;
}

xmlNodePtr DomLastChild(xmlNodePtr n) {
  if (HasNoDomChildren(n)) return nullptr;
  xmlNodePtr c = n->last;
  while (c && !Shown(c)) c = c->prev;
  return c;
}

// An attribute's next link leads to the element's following attribute, which is not a sibling in
// the DOM.
xmlNodePtr DomNext(xmlNodePtr n) {
  if (n->type == XML_ATTRIBUTE_NODE || n->type == XML_DOCUMENT_NODE) return nullptr;
  xmlNodePtr c = n->next;
  while (c && !Shown(c)) c = c->next;
  return c;
}

xmlNodePtr DomPrevious(xmlNodePtr n) {
  if (n->type == XML_ATTRIBUTE_NODE || n->type == XML_DOCUMENT_NODE) return nullptr;
  xmlNodePtr c = n->prev;
  while (c && !Shown(c)) c = c->prev;
  return c;
}

xmlNodePtr DomParent(xmlNodePtr n) {
  if (n->type == XML_ATTRIBUTE_NODE || n->type == XML_DOCUMENT_NODE) return nullptr;
  return n->parent;
}

// Follows the raw parent links, not DomParent, so an attribute is traced through its element.
bool IsReadOnly(xmlNodePtr n) {
  for (xmlNodePtr p = n; p; p = p->parent)
    if (p->type == XML_DTD_NODE || p->type == XML_ENTITY_DECL) return true;
  return false;
}

bool IsAncestorOrSelf(xmlNodePtr a, xmlNodePtr n) {
  for (xmlNodePtr p = n; p; p = p->parent)
    if (p == a) return true;
  return false;
}

void KeepOrphan(DomTree& tree, xmlNodePtr n) {
  QOR_DCHECK(n && !n->parent && n->doc == tree.doc);
  tree.orphans.insert(n);
}

// Only the root of the subtree enters the set; its descendants are freed through it.
void Detach(DomTree& tree, xmlNodePtr n) {
  if (!n->parent) return;
  ++tree.generation;
  xmlUnlinkNode(n);
  tree.orphans.insert(n);
}

void LinkChild(DomTree& tree, xmlNodePtr parent, xmlNodePtr n, xmlNodePtr before) {
  QOR_DCHECK(!n->parent && n->doc == tree.doc && (!before || before->parent == parent));
  ++tree.generation;
  // Left in the set, the node would be freed twice: once as an orphan and once with its new
  // parent.
  tree.orphans.erase(n);
  n->parent = parent;
  // With children A and C and before = C, a new B gets next C and prev A, and both neighbours turn
  // to B. With before = A there is no prev, so the parent's first-child link moves instead.
  if (before) {
    n->next = before;
    n->prev = before->prev;
    if (before->prev)
      before->prev->next = n;
    else
      parent->children = n;
    before->prev = n;
  } else {
    n->next = nullptr;
    n->prev = parent->last;
    if (parent->last)
      parent->last->next = n;
    else
      parent->children = n;
    parent->last = n;
  }
  // The subtree may use namespaces declared on its former ancestors; this finds or declares them
  // at the new place.
  if (n->type == XML_ELEMENT_NODE) xmlReconciliateNs(tree.doc, n);
}

// No attribute of the same name is looked for, so a caller that replaces one must detach the old
// one first.
void LinkAttribute(DomTree& tree, xmlNodePtr element, xmlAttrPtr attribute) {
  QOR_DCHECK(!attribute->parent && attribute->doc == tree.doc);
  ++tree.generation;
  tree.orphans.erase(reinterpret_cast<xmlNodePtr>(attribute));
  attribute->parent = element;
  attribute->next = nullptr;
  attribute->prev = nullptr;
  if (!element->properties) {
    element->properties = attribute;
  } else {
    xmlAttrPtr last = element->properties;
    while (last->next) last = last->next;
    last->next = attribute;
    attribute->prev = last;
  }
  if (attribute->ns) xmlReconciliateNs(tree.doc, element);
}

// The generation rises once per detached child and once more for the text: replacing two children
// adds 3.
void SetChildrenText(DomTree& tree, xmlNodePtr n, const std::string& utf8) {
  while (n->children) Detach(tree, n->children);
  ++tree.generation;
  if (utf8.empty()) return;
  xmlNodePtr text = xmlNewDocTextLen(tree.doc, reinterpret_cast<const xmlChar*>(utf8.data()),
                                     static_cast<int>(utf8.size()));
  if (!text) return;
  text->parent = n;
  n->children = n->last = text;
}

// Compares prefixes, not namespace URIs: "a:id" does not match "b:id" even if both prefixes stand
// for the same URI.
xmlAttrPtr FindAttribute(xmlNodePtr element, const std::string& qualified) {
  if (element->type != XML_ELEMENT_NODE) return nullptr;
  for (xmlAttrPtr a = element->properties; a; a = a->next)
    if (QualifiedName(reinterpret_cast<xmlNodePtr>(a)) == qualified) return a;
  return nullptr;
}

std::string AttributeText(xmlNodePtr attribute) {
  std::string value;
  for (xmlNodePtr c = attribute->children; c; c = c->next)
    if (c->type == XML_TEXT_NODE && c->content) value += reinterpret_cast<const char*>(c->content);
  return value;
}

std::string QualifiedName(xmlNodePtr n) {
  std::string name = n->name ? reinterpret_cast<const char*>(n->name) : "";
  if (n->ns && n->ns->prefix)
    return std::string(reinterpret_cast<const char*>(n->ns->prefix)) + ":" + name;
  return name;
}

}  // namespace xml
}  // namespace qor_platform
