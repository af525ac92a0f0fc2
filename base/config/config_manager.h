// CConfigManager: the process's entry to its named XML configurations. A
// name is the key under which config.xml declares a file
// (base/config/config_operater.h), such as "categoryconfig\config"; only
// configurations whose "filetype" is "xml" (any letter case) open.
//
// GetConfig reads the file again at every call and gives a document of the
// caller's own, without a lock, living as long as the caller's handles.
// GetSafeConfig gives all callers one shared document per configuration,
// with its own lock, cached in the configuration's element information
// until the document is saved (the next call then reads the saved file).
// Either leaves the caller's handle as it was when the configuration is not
// declared, is not XML or cannot be loaded.
//
// GetInstance and GetSafeConfig may be called from any thread (GetSafeConfig
// runs inside the manager's lock, reading the file there). GetConfig and the
// mode operations read the mode maps without a lock: switch modes before
// other threads open configurations. Nothing here logs or throws.
#pragma once

#include <memory>
#include <string>

#include "base/config/cfg_help.h"
#include "base/config/config.h"
#include "base/runtime/critical_section.h"
#include "qor_base_export.h"

namespace qor_base {
template <typename T>
class LazySingleton;
}

class QOR_BASE_API CConfigManager {
 public:
  // Made on first use, which reads config.xml.
  static CConfigManager* GetInstance();
  // Does nothing: the instance lives until the module unloads.
  static void ReleaseConfigManager() {}

  bool GetConfig(const char* name, CCfgHelp& out);
  bool GetSafeConfig(const char* name, CCfgHelp& out);
  // Forwarded to CConfigOperater.
  bool SwitchConfig(const std::string& mode);
  bool GetConfigPath(const std::string& name, std::string& out);
  bool SetDefaultConfig(const std::string& mode);

 protected:
  // Reads config.xml (CConfigOperater::Load).
  CConfigManager();
  ~CConfigManager();

  qor_base::CriticalSection lock_;

 private:
  friend class qor_base::LazySingleton<CConfigManager>;
  CConfigManager(const CConfigManager&) = delete;
  CConfigManager& operator=(const CConfigManager&) = delete;
};

// Loaders for configuration tools: config.xml itself and the ".desc"
// description of a configuration. Each constructor reads config.xml again.
class QOR_BASE_API CCfgToolManager : public CConfigManager {
 public:
  CCfgToolManager();
  virtual ~CCfgToolManager();

  // A new document of config.xml (not the one the mode registry holds);
  // empty when it does not load.
  std::shared_ptr<CConfig> GetSysConfig();
  // The configuration's "path" up to its last "." + ".desc", loaded as it
  // stands (relative to the current folder) with the configuration's
  // element information; empty when there is none.
  std::shared_ptr<CConfig> GetConfigDesc(const char* name);
};
