// The libxml2 tree behind one document's objects, and the changes to it that
// never free a node.
//
// Every node that a COM object may point at stays allocated until the tree
// goes: a node that is removed, replaced or made without a parent is kept as
// an orphan (a parentless subtree) and freed with the tree, which lives as
// long as the document object or any node, list or map taken from it. No
// libxml2 call that frees or merges nodes (xmlAddChild on text, xmlNodeSetContent
// on elements, xmlTextMerge) is made on a tree.
//
// Used by one thread at a time, like the document (platform/com/msxml.h).
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qor_platform {
namespace xml {

class DomNode;

struct DomTree {
  explicit DomTree(xmlDocPtr doc);
  ~DomTree();
  DomTree(const DomTree&) = delete;
  DomTree& operator=(const DomTree&) = delete;

  xmlDocPtr doc;
  // Parentless subtrees of doc (never doc itself), freed with the tree.
  std::unordered_set<xmlNodePtr> orphans;
  // Namespaces of attributes made without an element, freed with the tree.
  std::vector<xmlNsPtr> loose_namespaces;
  // The live object of a node, so that one node answers as one object.
  std::unordered_map<const void*, DomNode*> objects;
  // Counts the changes of structure, so that live lists may cache a walk.
  uint64_t generation = 0;
};

using TreeRef = std::shared_ptr<DomTree>;

// The node kinds the DOM shows as children: declarations of elements and
// attributes inside a DTD are not nodes of the DOM.
bool IsDomNode(xmlNodePtr n);
// The DOM's own view of the tree: a DTD's children are its entities, an
// entity reference has none (entities are never expanded).
xmlNodePtr DomFirstChild(xmlNodePtr n);
xmlNodePtr DomLastChild(xmlNodePtr n);
xmlNodePtr DomNext(xmlNodePtr n);
xmlNodePtr DomPrevious(xmlNodePtr n);
xmlNodePtr DomParent(xmlNodePtr n);
// Inside a DTD: declarations cannot change.
bool IsReadOnly(xmlNodePtr n);
// a is n or one of n's ancestors.
bool IsAncestorOrSelf(xmlNodePtr a, xmlNodePtr n);

// Records a node made for the tree without a parent.
void KeepOrphan(DomTree& tree, xmlNodePtr n);
// Takes n out of its parent (or its element, for an attribute) and keeps it
// as an orphan; nothing happens to a node without a parent.
void Detach(DomTree& tree, xmlNodePtr n);
// Links n, a parentless node of the tree, under parent before `before` (at
// the end when null), and declares the namespaces its subtree needs there.
void LinkChild(DomTree& tree, xmlNodePtr parent, xmlNodePtr n, xmlNodePtr before);
// Links the parentless attribute at the end of element's attributes.
void LinkAttribute(DomTree& tree, xmlNodePtr element, xmlAttrPtr attribute);
// Replaces every child of an element, attribute or fragment with one text
// node (none for empty text); the old children become orphans.
void SetChildrenText(DomTree& tree, xmlNodePtr n, const std::string& utf8);

// The attribute of element named `qualified` ("p:name" or "name") as written.
xmlAttrPtr FindAttribute(xmlNodePtr element, const std::string& qualified);
// An attribute's value: its text children (an entity reference in it is
// never expanded).
std::string AttributeText(xmlNodePtr attribute);
// The qualified name of an element or attribute.
std::string QualifiedName(xmlNodePtr n);

}  // namespace xml
}  // namespace qor_platform
