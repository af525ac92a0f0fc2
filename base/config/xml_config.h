// CXmlConfig: the XML configuration document over TinyXML (built with the
// standard string class). It remembers the file it came from and, when it
// was opened for a named configuration, that configuration's element
// information, through which it reloads and saves itself at the
// configuration's locations (base/config/cfg_path.h). It hands out one
// CXmlCfgNode per element, kept until the element is removed, the document
// reloaded or destroyed, so asking twice for one element gives one pointer.
//
// NodeFromPath: element names from the root, separated by "\" (or "/"),
// compared exactly; each name is looked for among the current element and
// its following siblings, and the walk descends into the first match only.
// A trailing separator is ignored; an empty name (two separators in a row, a
// leading one) or an empty path gives null.
//
// GetPath maps the file's folder between "...\cfg\system\..." and
// "...\cfg\user\<user name>\..." (either separator counts; the result has
// "\"); empty when the folder lies in no "\cfg\" folder or cannot be mapped.
//
// Locking: without a lock (SetLock) a document is for one thread at a time.
// With one, the operations marked locked below and every CConfig operation
// but GetCurrentPath and GetPath run inside it, as do the node operations
// SetValue, GetContentText and GetAllAttribute; the lock is re-entrant.
// Nothing here logs or throws.
#pragma once

#include <tinyxml.h>

#include <map>
#include <memory>
#include <string>

#include "base/config/config.h"
#include "base/config/element_info.h"
#include "base/config/xml_cfg_node.h"
#include "base/runtime/critical_section.h"
#include "qor_base_export.h"

class QOR_BASE_API CXmlConfig : public CConfig {
 public:
  CXmlConfig();
  // Frees every node and the TinyXML document.
  ~CXmlConfig() override;

  bool Save() override;
  std::string GetCurrentPath() override;
  std::string GetPath(bool user) override;
  void Reload() override;
  CCfgNode* RootNode() override;
  CCfgNode* NodeFromPath(const char* path) override;
  CCfgNode* Parent(CCfgNode* node) override;
  CCfgNode* FirstChild(CCfgNode* node, const char* name) override;
  CCfgNode* NextSiblingNode(CCfgNode* node, const char* name) override;
  CCfgNode* InsertEndChild(CCfgNode* parent, const char* name) override;
  CCfgNode* InsertBeforeChild(CCfgNode* node, const char* name) override;
  CCfgNode* InsertAfterChild(CCfgNode* node, const char* name) override;
  void Remove(CCfgNode* node) override;

  // Locked. The file path becomes `path` (also when loading fails), every
  // node is freed and the file parsed with automatic encoding detection.
  bool LoadFile(const char* path);
  // Locked. Parses text held in memory into the document without emptying
  // it first; false only for null, whatever the parse found.
  bool LoadFromFile(const char* text);
  // Locked. Makes the folders of the path and writes the document there; the
  // file path does not change.
  bool SaveFile(const char* path);
  // Locked. Appends a declaration (version, encoding, no standalone); false,
  // with nothing appended, when either is null.
  bool InitDocument(const char* version, const char* encoding);
  // Locked. `out` becomes the printed document (four spaces a level, "\n").
  bool GetStrXML(std::string& out);
  // The file path, without loading.
  bool SetLoadFilePath(const std::string& path);
  void SetElementInfo(std::shared_ptr<tagElementInfo> info);
  // Nodes made from now on share it.
  void SetLock(std::shared_ptr<qor_base::CriticalSection> lock);

  std::shared_ptr<tagElementInfo> GetElementInfo() const { return element_info_; }
  const std::string& GetFilePath() const { return file_path_; }
  // The TinyXML document, owned by this one.
  TiXmlDocument* GetDocument() const { return document_; }

 protected:
  CXmlConfig(const CXmlConfig&);
  CXmlConfig& operator=(const CXmlConfig&);

 private:
  bool _Save();
  void _Reload();
  CCfgNode* _RootNode();
  CCfgNode* _NodeFromPath(const char* path);
  CCfgNode* _Parent(CCfgNode* node);
  CCfgNode* _FirstChild(CCfgNode* node, const char* name);
  CCfgNode* _NextSiblingNode(CCfgNode* node, const char* name);
  CCfgNode* _InsertEndChild(CCfgNode* parent, const char* name);
  CCfgNode* _InsertBeforeChild(CCfgNode* node, const char* name);
  CCfgNode* _InsertAfterChild(CCfgNode* node, const char* name);
  void _Remove(CCfgNode* node);
  bool _LoadFile(const char* path);
  bool _LoadFromFile(const char* text);
  bool _SaveFile(const char* path);
  bool _InitDocument(const char* version, const char* encoding);
  bool _GetStrXML(std::string& out);

  // The one node of an element (made on first use); null for null.
  CXmlCfgNode* _GetNodeFromMap(TiXmlElement* element);
  // The element of a node of this document; null for null or another's node.
  TiXmlElement* ElementOf(CCfgNode* node) const;
  // Among the element and its following siblings, the first named `name`.
  static TiXmlElement* _FindNeedNode(TiXmlElement* element, const std::string& name);
  void FreeNodes();
  void FreeNodesBelow(TiXmlElement* element);

  std::shared_ptr<tagElementInfo> element_info_;
  TiXmlDocument* document_;
  std::string file_path_;
  std::map<TiXmlElement*, CXmlCfgNode*> nodes_;
  std::shared_ptr<qor_base::CriticalSection> lock_;
};
