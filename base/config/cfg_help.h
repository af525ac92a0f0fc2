// CCfgHelp: a caller's handle on one configuration document, shared by
// reference count. A new handle is empty; only the configuration manager
// (base/config/config_manager.h) fills it, and a failed open leaves it as it
// was. Every member forwards to the document and, on an empty handle, is
// harmless: null nodes, empty texts, false, nothing done.
//
// The handle adds no lock: a document from CConfigManager::GetSafeConfig
// carries its own, one from GetConfig none. Handles on one document may be
// made and destroyed on different threads.
#pragma once

#include <memory>
#include <string>

#include "base/config/config.h"
#include "qor_base_export.h"

class QOR_BASE_API CCfgHelp {
 public:
  CCfgHelp();
  ~CCfgHelp();

  bool IsExist() const;
  // The held document, null when empty; the handle keeps ownership.
  CConfig* GetConfig() const;
  bool Save();
  void Reload();
  std::string GetCurrentPath();
  std::string GetPath(bool user);
  CCfgNode* RootNode();
  CCfgNode* NodeFromPath(const char* path);
  CCfgNode* Parent(CCfgNode* node);
  CCfgNode* FirstChild(CCfgNode* node, const char* name);
  CCfgNode* NextSiblingNode(CCfgNode* node, const char* name);
  CCfgNode* InsertEndChild(CCfgNode* parent, const char* name);
  CCfgNode* InsertBeforeChild(CCfgNode* node, const char* name);
  CCfgNode* InsertAfterChild(CCfgNode* node, const char* name);
  void Remove(CCfgNode* node);

 protected:
  // Handles are not copied: a copy is empty, an assignment changes nothing.
  CCfgHelp(const CCfgHelp& other);
  CCfgHelp& operator=(const CCfgHelp& other);

 private:
  friend class CConfigManager;
  // The manager's fill: drops the previous document.
  void SetDocument(std::shared_ptr<CConfig> document) { document_ = std::move(document); }

  std::shared_ptr<CConfig> document_;
};
