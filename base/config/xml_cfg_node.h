// CXmlCfgNode: the node of a CXmlConfig, one TinyXML element.
//
// Numbers are written with "%d" (SetInt), "%f" (SetFloat, SetDouble: 0.25 is
// "0.250000") and as "1" or "0" (SetBool); a null attribute name writes
// nothing. GetInt, GetFloat, GetDouble and GetBool set the output to the
// default, then, for a present attribute with a non-empty text, to atoi or
// atof of the text (GetBool: atoi != 0) and return true: "abc" reads as 0,
// "12px" as 12, "yes" as false.
//
// The node shares its document's lock (when the document has one): only
// SetValue, GetContentText and GetAllAttribute take it; attribute reads and
// writes and names are unguarded. The wrapper never deletes an element of a
// document; one it made itself goes with its last wrapper unless it was
// linked into a document by then.
#pragma once

#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

#include "base/config/cfg_node.h"
#include "base/runtime/critical_section.h"
#include "qor_base_export.h"

class QOR_BASE_API CXmlCfgNode : public CCfgNode {
 public:
  // A new element named `name` ("CfgNode" for null), which the caller links.
  CXmlCfgNode(const char* name, CConfig* owner);
  // That element, or a new "CfgNode" for null.
  CXmlCfgNode(TiXmlElement* element, CConfig* owner);
  CXmlCfgNode();
  CXmlCfgNode(const CXmlCfgNode& other);
  CXmlCfgNode& operator=(const CXmlCfgNode& other);
  ~CXmlCfgNode() override;

  void SetValue(const char* text) override;
  void SetString(const char* name, const char* value) override;
  void SetInt(const char* name, int value) override;
  void SetFloat(const char* name, float value) override;
  void SetDouble(const char* name, double value) override;
  void SetBool(const char* name, bool value) override;
  const char* GetString(const char* name) override;
  const char* GetValue() override;
  void GetContentText(std::string& out) override;
  bool GetInt(const char* name, int& out, int def) override;
  bool GetFloat(const char* name, float& out, float def) override;
  bool GetDouble(const char* name, double& out, double def) override;
  bool GetBool(const char* name, bool& out, bool def) override;
  void RemoveAttribute(const char* name) override;
  const char* GetNodeName() override;
  void SetNodeName(const char* name) override;
  int GetAllAttribute(std::vector<std::string>& names) override;
  CConfig* GetConfig() override;

  void SetLock(std::shared_ptr<qor_base::CriticalSection> lock) { lock_ = std::move(lock); }
  TiXmlElement* Element() const { return element_; }

 private:
  // The attribute's text when present and not empty, else null.
  const char* NumberText(const char* name) const;

  TiXmlElement* element_;
  CConfig* owner_;
  std::shared_ptr<qor_base::CriticalSection> lock_;
  std::shared_ptr<TiXmlElement> made_;  // the element when this wrapper (or a copy) made it
};
