// CCfgNode: one element of a configuration document, as every module reads
// and edits its XML configuration. Other libraries call these operations
// through the virtual table, so each sits in a fixed slot: the destructor,
// then the operations in the order below. Names are attribute names.
//
// Nodes belong to their document: a caller never deletes one, and a node
// pointer stays valid until the node is removed, the document reloaded or
// the document destroyed. The one implementation is CXmlCfgNode
// (base/config/xml_cfg_node.h), which gives the number formats.
#pragma once

#include <string>
#include <vector>

#include "qor_base_export.h"

class CConfig;

class QOR_BASE_API CCfgNode {
 public:
  virtual ~CCfgNode();

  // The element's text: a leading text child is replaced, else one appended.
  virtual void SetValue(const char* text) = 0;
  virtual void SetString(const char* name, const char* value) = 0;
  virtual void SetInt(const char* name, int value) = 0;
  virtual void SetFloat(const char* name, float value) = 0;
  virtual void SetDouble(const char* name, double value) = 0;
  virtual void SetBool(const char* name, bool value) = 0;
  // The attribute's text, null when absent; valid until the attribute or
  // the node changes.
  virtual const char* GetString(const char* name) = 0;
  // The text of the first child when that child is text, else null.
  virtual const char* GetValue() = 0;
  // Appends the XML text of everything inside the element to `out`.
  virtual void GetContentText(std::string& out) = 0;
  // False, with out = def, when the attribute is absent or empty.
  virtual bool GetInt(const char* name, int& out, int def) = 0;
  virtual bool GetFloat(const char* name, float& out, float def) = 0;
  virtual bool GetDouble(const char* name, double& out, double def) = 0;
  virtual bool GetBool(const char* name, bool& out, bool def) = 0;
  virtual void RemoveAttribute(const char* name) = 0;
  virtual const char* GetNodeName() = 0;
  virtual void SetNodeName(const char* name) = 0;
  // Appends the attribute names in document order; returns their number.
  virtual int GetAllAttribute(std::vector<std::string>& names) = 0;
  // The document the node belongs to.
  virtual CConfig* GetConfig() = 0;
};
