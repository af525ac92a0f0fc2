// CConfig: an XML configuration document, as every module opens it through
// the configuration manager (base/config/config_manager.h) and holds it in a
// CCfgHelp. Other libraries call these operations through the virtual table,
// so each sits in a fixed slot: the destructor, then the operations in the
// order below. Paths of nodes are element names from the root, separated by
// "\" (or "/").
//
// The one implementation is CXmlConfig (base/config/xml_config.h), which
// gives the exact rules and the locking.
#pragma once

#include <string>

#include "base/config/cfg_node.h"
#include "qor_base_export.h"

class QOR_BASE_API CConfig {
 public:
  virtual ~CConfig();

  // Writes the document back to where it came from.
  virtual bool Save() = 0;
  // The folder of the document's file without a trailing separator; empty
  // when it has no file.
  virtual std::string GetCurrentPath() = 0;
  // That folder mapped to the user (true) or the system (false)
  // configuration folder; empty when it cannot be mapped.
  virtual std::string GetPath(bool user) = 0;
  // Reads the file again; every node pointer obtained before is invalid.
  virtual void Reload() = 0;
  virtual CCfgNode* RootNode() = 0;
  virtual CCfgNode* NodeFromPath(const char* path) = 0;
  // Null for a null node and for the root element.
  virtual CCfgNode* Parent(CCfgNode* node) = 0;
  // The first child element, the first of that element name when name is not null.
  virtual CCfgNode* FirstChild(CCfgNode* node, const char* name) = 0;
  virtual CCfgNode* NextSiblingNode(CCfgNode* node, const char* name) = 0;
  // A new element as the last child of parent (of the document for null).
  virtual CCfgNode* InsertEndChild(CCfgNode* parent, const char* name) = 0;
  // A new element just before (after) node among its parent's children.
  virtual CCfgNode* InsertBeforeChild(CCfgNode* node, const char* name) = 0;
  virtual CCfgNode* InsertAfterChild(CCfgNode* node, const char* name) = 0;
  // Removes node and its subtree; their node pointers become invalid.
  virtual void Remove(CCfgNode* node) = 0;
};
