/*
 * Opens named XML configurations in three steps: the name is looked up in CConfigOperater, its
 * "filetype" is checked, and CCfgPath loads the file into a CXmlConfig that goes into the caller's
 * handle. Creating the manager loads config.xml first, so the registry has been read before a
 * lookup through it. The tool loaders return bare documents and cache nothing.
 */
#include "base/config/config_manager.h"

#include "base/config/cfg_path.h"
#include "base/config/config_operater.h"
#include "base/config/xml_config.h"
#include "base/runtime/lazy_singleton.h"
#include "platform/text/dbcs.h"

namespace {

qor_base::LazySingleton<CConfigManager> g_config_manager;

// The declared XML configuration of that name, or null.
std::shared_ptr<tagElementInfo> XmlElement(const char* name) {
  if (!name) return nullptr;
  auto element = CConfigOperater::GetInstance()->FindElementInfo(name);
  // A missing "filetype" reads as "", so such an element is refused too.
  if (!element || !qor_platform::GbkEqualNoCase(element->Get("filetype"), "xml")) return nullptr;
  return element;
}

}  // namespace

CConfigManager* CConfigManager::GetInstance() { return g_config_manager.Get(); }

CConfigManager::CConfigManager() { CConfigOperater::GetInstance()->Load(); }
CConfigManager::~CConfigManager() = default;

bool CConfigManager::GetConfig(const char* name, CCfgHelp& out) {
  auto element = XmlElement(name);
  if (!element) return false;
  auto document = std::make_shared<CXmlConfig>();
  document->SetElementInfo(element);
  if (!CCfgPath(name).OpenXMLConfig(*document)) return false;
  out.SetDocument(std::move(document));
  return true;
}

bool CConfigManager::GetSafeConfig(const char* name, CCfgHelp& out) {
  qor_base::AutoLock hold(lock_);
  if (!name) return false;
  auto element = CConfigOperater::GetInstance()->FindElementInfo(name);
  if (!element) return false;
  // The lock is held from this check to SetCache, so two threads asking first for the same name
  // cannot load two documents.
  if (std::shared_ptr<CConfig> cached = element->GetCache()) {
    out.SetDocument(std::move(cached));
    return true;
  }
  if (!qor_platform::GbkEqualNoCase(element->Get("filetype"), "xml")) return false;
  auto document = std::make_shared<CXmlConfig>();
  // The document gets its lock before SetCache makes it visible to other callers.
  document->SetLock(std::make_shared<qor_base::CriticalSection>());
  document->SetElementInfo(element);
  if (!CCfgPath(name).OpenXMLConfig(*document)) return false;
  // Reached only after a successful load; a failed one leaves the cache empty and the next call
  // tries again.
  element->SetCache(document);
  out.SetDocument(std::move(document));
  return true;
}

bool CConfigManager::SwitchConfig(const std::string& mode) {
  return CConfigOperater::GetInstance()->SwitchConfig(mode);
}

bool CConfigManager::GetConfigPath(const std::string& name, std::string& out) {
  return CConfigOperater::GetInstance()->GetConfigPath(name, out);
}

bool CConfigManager::SetDefaultConfig(const std::string& mode) {
  return CConfigOperater::GetInstance()->SetDefaultConfig(mode);
}

CCfgToolManager::CCfgToolManager() = default;
CCfgToolManager::~CCfgToolManager() = default;

std::shared_ptr<CConfig> CCfgToolManager::GetSysConfig() {
  auto document = std::make_shared<CXmlConfig>();
  if (!document->LoadFile(CConfigOperater::GetInstance()->GetCfgSysPath().c_str())) return nullptr;
  return document;
}

std::shared_ptr<CConfig> CCfgToolManager::GetConfigDesc(const char* name) {
  auto element = XmlElement(name);
  if (!element) return nullptr;
  // In a switched mode this path may already carry the mode's folder: "test\a.xml" gives
  // "test\a.desc". A path without a dot just gets ".desc" added.
  std::string path = element->Get("path");
  size_t dot = qor_platform::GbkFindLast(path, '.');
  if (dot != std::string::npos) path.erase(dot);
  path += ".desc";
  auto document = std::make_shared<CXmlConfig>();
  document->SetElementInfo(element);
  if (!document->LoadFile(path.c_str())) return nullptr;
  return document;
}
