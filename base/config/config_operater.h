// CConfigOperater: the process's reader of config.xml, the registry of the
// runtime's configurations and modes, in "cfg\system\" beside
// libqor_base.so. It answers, for a configuration name such as
// "categoryconfig\config" (the "name"s of the enclosing MODULE elements and
// of the CONFIG element joined by "\"), the element information the rest of
// the configuration core works from.
//
// config.xml: the root element's "default" names the default mode and its
// "filesystem" says "local" (plain files) or "leveldb" (the local file
// store); MODULE elements ("name") group configurations, CONFIG elements
// ("name" and any other attributes: "path", "filetype", "modifymode")
// declare them, MODE elements ("dir") declare modes. Element names ignore
// letter case; "name", "default", "filesystem" and "dir" are matched
// exactly. A MODULE or CONFIG without a name cuts the walk of its level
// short; the first CONFIG under a name wins. Configuration names are looked
// up without regard to letter case ("a\\Indiceoutput" opens the document of
// "a\\IndiceOutput") and are kept as written.
//
// A mode is a variant of the configuration set whose files lie in a
// subfolder named like it; the system mode "." holds every configuration.
// After a switch, a configuration with a file in the mode's subfolder
// resolves to it ("path" = mode + "\" + path), every other one to its
// system entry.
//
// Only the singleton's creation is locked: Load and SwitchConfig change the
// maps, so they run at start-up before other threads open configurations.
// Nothing here logs or throws.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "base/config/element_info.h"
#include "base/config/xml_config.h"
#include "qor_base_export.h"

namespace qor_base {
template <typename T>
class LazySingleton;
}

class QOR_BASE_API CConfigOperater {
 public:
  struct NameOrder {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using ElementMap = std::map<std::string, std::shared_ptr<tagElementInfo>, NameOrder>;

  static CConfigOperater* GetInstance();
  // Does nothing: the instance lives until the module unloads.
  static void Release() {}

  // Reads config.xml and builds the maps, then switches to the default
  // mode: 1; 0, with the maps as they were, when it does not load. May run
  // again: known configurations keep their information (and cached
  // documents), modes declared again lose theirs.
  int Load();
  // With a path, config.xml's document written there; with null, written
  // in place. 1 on success, 0 otherwise.
  int Save(const char* path);
  // The name's information in the current mode, else in the system mode;
  // empty when neither has it.
  std::shared_ptr<tagElementInfo> FindElementInfo(const std::string& name);
  // The existing file of the configuration, from the current mode, else the
  // system mode.
  bool GetConfigPath(const std::string& name, std::string& out);
  // False for the current mode or an undeclared one; a first switch to a
  // mode fills its map from the files found in its subfolders.
  bool SwitchConfig(const std::string& mode);
  // config.xml's "default" becomes `mode` (the current mode when empty) and
  // config.xml is saved; false for an undeclared mode or no root. The
  // default mode member stays.
  bool SetDefaultConfig(const std::string& mode);
  // "filesystem": 0 plain files ("local", missing or empty), 1 the local
  // file store ("leveldb"), -1 anything else; letter case ignored.
  int GetFileSystemType();
  // The full name of config.xml.
  std::string GetCfgSysPath();
  // Records a CONFIG element under `key` in the system mode: 1; 0 for null
  // arguments or a key already there.
  int AddNodeToMap(CXmlCfgNode* node, const char* key);

  const std::string& GetCurrentMode() const { return current_mode_; }
  const std::string& GetDefaultMode() const { return default_mode_; }

 protected:
  CConfigOperater();
  ~CConfigOperater();

 private:
  friend class qor_base::LazySingleton<CConfigOperater>;
  CConfigOperater(const CConfigOperater&) = delete;
  CConfigOperater& operator=(const CConfigOperater&) = delete;

  bool IsSystemMode() const { return current_mode_ == "."; }
  ElementMap& SysModeInfo() { return modes_["."]; }
  ElementMap& CurModeInfo() { return modes_[current_mode_]; }
  void _GetConfig(CCfgNode* node, const std::string& prefix);
  void _AddNodeToMap(CXmlCfgNode* node, const std::string& key);
  void ParseModeNode(CCfgNode* node);
  // Drops a map's entries, letting go of their cached documents (which hold
  // their information in turn).
  static void ClearMap(ElementMap& map);

  CXmlConfig config_;
  std::map<std::string, ElementMap> modes_;
  std::string current_mode_;
  std::string default_mode_;
};
