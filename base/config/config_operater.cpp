/*
 * Turns config.xml into one map of element information per mode and answers lookups from the
 * current mode's map, then from the system map ".". Load walks the document, filling the system
 * map and declaring the modes as empty maps. SwitchConfig fills a mode's map from the system map,
 * so the walk has to come first.
 */
#include "base/config/config_operater.h"

#include <vector>

#include "base/config/cfg_path.h"
#include "base/fs/path.h"
#include "base/runtime/lazy_singleton.h"
#include "platform/text/dbcs.h"

namespace {

qor_base::LazySingleton<CConfigOperater> g_config_operater;

bool IsTag(const char* tag, const char* wanted) {
  return tag && qor_platform::GbkEqualNoCase(tag, wanted);
}

}  // namespace

// Names that differ only in letter case are one key here. The outer map of modes uses the plain
// string order, so mode names are case-sensitive.
bool CConfigOperater::NameOrder::operator()(const std::string& a, const std::string& b) const {
  return qor_platform::GbkCompareNoCase(a, b) < 0;
}

CConfigOperater* CConfigOperater::GetInstance() { return g_config_operater.Get(); }

// The "." map exists from the start, so lookups work, and find nothing, even when config.xml never
// loads.
CConfigOperater::CConfigOperater() : current_mode_("."), default_mode_(".") { modes_["."]; }

CConfigOperater::~CConfigOperater() {
  for (auto& entry : modes_) ClearMap(entry.second);
}

void CConfigOperater::ClearMap(ElementMap& map) {
  // An information entry and its cached document hold each other. Clearing the map alone would
  // leave both alive, so the cache reference is dropped first.
  for (auto& entry : map) entry.second->TakeCache();
  map.clear();
}

std::string CConfigOperater::GetCfgSysPath() {
  std::string folder = qor_base::GPath::GetModuleFolder().string();
  if (folder.empty()) return {};
  return folder + "cfg\\system\\" + "config.xml";
}

int CConfigOperater::Load() {
  std::string path = GetCfgSysPath();
  if (path.empty() || !config_.LoadFile(path.c_str())) return 0;
  _GetConfig(config_.RootNode(), "");
  // The result is ignored: when the default is already current, or names an undeclared mode, the
  // current mode simply stays.
  SwitchConfig(default_mode_);
  return 1;
}

int CConfigOperater::Save(const char* path) {
  return (path ? config_.SaveFile(path) : config_.Save()) ? 1 : 0;
}

// The prefix is the joined names of the enclosing modules. The root passes "" down, MODULE
// "categoryconfig" passes "categoryconfig", and CONFIG "config" inside it is recorded as
// "categoryconfig\config".
void CConfigOperater::_GetConfig(CCfgNode* node, const std::string& prefix) {
  // Siblings are walked in a loop, children by recursion: as deep as the
  // document nests, which its parser has already gone through.
  for (; node; node = config_.NextSiblingNode(node, nullptr)) {
    const char* tag = node->GetNodeName();
    const bool module = IsTag(tag, "MODULE");
    if (module || IsTag(tag, "CONFIG")) {
      const char* name = node->GetString("name");
      if (!name || !*name) return;
      const std::string key = prefix.empty() ? std::string(name) : prefix + "\\" + name;
      if (module) {
        _GetConfig(config_.FirstChild(node, nullptr), key);
      } else {
        AddNodeToMap(static_cast<CXmlCfgNode*>(node), key.c_str());
      }
    } else if (IsTag(tag, "MODE")) {
      ParseModeNode(node);
    } else {
      // Any other element counts as a container, like the root, only while no module encloses it;
      // inside a module it ends the walk of that level.
      if (!prefix.empty()) return;
      if (const char* mode = node->GetString("default")) default_mode_ = mode;
      _GetConfig(config_.FirstChild(node, nullptr), prefix);
      return;
    }
  }
}

void CConfigOperater::ParseModeNode(CCfgNode* node) {
  std::vector<std::string> names;
  node->GetAllAttribute(names);
  for (const std::string& name : names) {
    if (name != "dir") continue;
    const char* mode = node->GetString("dir");
    // Indexing creates the map, and that is what declares the mode: SwitchConfig refuses names
    // without one. A mode already filled is emptied, with its cached documents let go.
    ClearMap(modes_[mode ? mode : ""]);
  }
}

int CConfigOperater::AddNodeToMap(CXmlCfgNode* node, const char* key) {
  if (!node || !key) return 0;
  // Keeps the first declaration, and on a repeated Load the existing entry with its cache.
  if (SysModeInfo().count(key)) return 0;
  _AddNodeToMap(node, key);
  return 1;
}

void CConfigOperater::_AddNodeToMap(CXmlCfgNode* node, const std::string& key) {
  std::vector<std::string> names;
  if (node->GetAllAttribute(names) == 0) return;
  auto info = std::make_shared<tagElementInfo>();
  SysModeInfo()[key] = info;
  for (const std::string& name : names) {
    const char* value = node->GetString(name.c_str());
    info->Set(name, value ? value : "");
  }
}

std::shared_ptr<tagElementInfo> CConfigOperater::FindElementInfo(const std::string& name) {
  auto mode = modes_.find(current_mode_);
  if (mode != modes_.end()) {
    auto it = mode->second.find(name);
    if (it != mode->second.end()) return it->second;
  }
  if (!IsSystemMode()) {
    ElementMap& system = SysModeInfo();
    auto it = system.find(name);
    if (it != system.end()) return it->second;
  }
  return nullptr;
}

bool CConfigOperater::GetConfigPath(const std::string& name, std::string& out) {
  auto mode = modes_.find(current_mode_);
  if (mode != modes_.end()) {
    auto it = mode->second.find(name);
    // An entry alone is not enough here, unlike in FindElementInfo: if its file is gone, the
    // search goes on in the system mode.
    if (it != mode->second.end() && CCfgPath(it->second).GetExistConfigPath(out)) return true;
  }
  if (IsSystemMode()) return false;
  ElementMap& system = SysModeInfo();
  auto it = system.find(name);
  return it != system.end() && CCfgPath(it->second).GetExistConfigPath(out);
}

bool CConfigOperater::SwitchConfig(const std::string& mode) {
  if (mode == current_mode_) return false;
  auto target = modes_.find(mode);
  if (target == modes_.end()) return false;
  current_mode_ = mode;
  ElementMap& map = target->second;
  // A filled map is reused as it is. One left empty because no files were found is scanned again
  // at the next switch to it.
  if (!map.empty()) return true;
  for (const auto& [name, info] : SysModeInfo()) {
    if (!CCfgPath(info).IsConfigExitByMode(mode)) continue;
    // A separate object, so the mode's path and cached document stay apart from the system
    // entry's. With mode "test", "cfg\a.xml" becomes "test\cfg\a.xml".
    auto copy = std::make_shared<tagElementInfo>();
    for (const auto& [key, value] : info->Values()) copy->Set(key, value);
    copy->Set("path", mode + "\\" + info->Get("path"));
    map[name] = copy;
  }
  return true;
}

bool CConfigOperater::SetDefaultConfig(const std::string& mode) {
  if (!mode.empty() && !modes_.count(mode)) return false;
  CCfgNode* root = config_.RootNode();
  if (!root) return false;
  // Only the document changes here; the running mode is not switched.
  root->SetString("default", mode.empty() ? current_mode_.c_str() : mode.c_str());
  return config_.Save();
}

int CConfigOperater::GetFileSystemType() {
  CCfgNode* root = config_.RootNode();
  const char* value = root ? root->GetString("filesystem") : nullptr;
  if (!value || !*value) return 0;
  std::string lower = qor_platform::GbkToLower(value);
  if (lower == "local") return 0;
  if (lower == "leveldb") return 1;
  return -1;
}
