/*
 * Keeps a registry of rule categories and answers a query by picking one rule from a category's
 * XML file. The exported functions forward to one shared RuleEngine. Init sets the folder, the
 * targets and the default callback; Create then registers categories, whose paths are built from
 * the folder at that moment, so Init has to come first. GetRule parses the conditions, loads or
 * reuses the category's file, lets a RuleQuery select a rule and copies its id and actions out.
 */
#include "base/config/cfg_rules.h"

#include <map>
#include <memory>

#include "base/config/rule_file_internal.h"
#include "base/config/rule_query_internal.h"
#include "base/runtime/lazy_singleton.h"
#include "platform/text/dbcs.h"

namespace qor_base {

namespace {

using rules::RuleFile;

struct Category {
  int handle = 0;
  std::string name;
  std::string path;
  CfgDataCallback callback = nullptr;
  // The one parsed file kept, under its file name.
  std::string cached_name;
  std::unique_ptr<RuleFile> cached;
};

class RuleEngine {
 public:
  int Init(const char* text, CfgDataCallback callback);
  int Create(const char* name, CfgDataCallback callback);
  int Destroy(int handle) { return categories_.erase(handle) ? 0 : -1; }
  // The pointer stays good while the category exists, since std::map does not move its elements
  // when others are inserted or erased.
  Category* Find(int handle) {
    auto it = categories_.find(handle);
    return it == categories_.end() ? nullptr : &it->second;
  }
  Category* Find(const char* name) {
    for (auto& entry : categories_)
      if (entry.second.name == name) return &entry.second;
    return nullptr;
  }
  int GetRule(int handle, const char* file_name, const char* conditions, Rule* out);

 private:
  // "\" made "/" (whole characters only), ending with "/".
  static std::string RuleFolder(const std::string& folder);
  void ParseInitText(const std::string& text);

  std::string text_;
  std::string folder_;
  rules::TargetMap targets_;
  CfgDataCallback callback_ = nullptr;
  bool initialised_ = false;
  std::map<int, Category> categories_;
  // Counts up only and survives Init, so the handle of a destroyed category is not given to a new
  // one.
  int next_handle_ = 0;
};

LazySingleton<RuleEngine> g_engine;

std::string RuleEngine::RuleFolder(const std::string& folder) {
  std::string out;
  for (size_t i = 0; i < folder.size();) {
    // In GBK the second byte of a character can equal "\", so a byte-by-byte replacement would
    // damage such characters. "rules\cn" becomes "rules/cn/".
    size_t n = qor_platform::GbkCharSize(folder, i);
    if (n == 1 && folder[i] == '\\') {
      out += '/';
    } else {
      out.append(folder, i, n);
    }
    i += n;
  }
  if (!out.empty() && out.back() != '/') out += '/';
  return out;
}

void RuleEngine::ParseInitText(const std::string& text) {
  size_t start = 0;
  // The bound includes size(): after a trailing "&" start equals the length, substr gives an empty
  // piece and the parse ends. "folder=cfg&x=1" sets folder_ to "cfg/" and ignores x.
  while (start <= text.size()) {
    size_t cut = text.find('&', start);
    const std::string pair =
        text.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    const size_t equals = pair.find('=');
    const std::string name = pair.substr(0, equals);
    // A separator reached while the name is empty ends the text.
    if (name.empty()) return;
    // A piece without "=" names nothing.
    if (equals != std::string::npos && name == "folder") {
      const std::string value = pair.substr(equals + 1);
      if (!value.empty()) folder_ = RuleFolder(value);
    }
    if (cut == std::string::npos) return;
    start = cut + 1;
  }
}

int RuleEngine::Init(const char* text, CfgDataCallback callback) {
  // The old state is dropped before the null check, so a null text shuts the engine down and later
  // queries return -3. Categories stay registered with the paths they had.
  if (initialised_) {
    text_.clear();
    folder_.clear();
    targets_.clear();
    callback_ = nullptr;
    initialised_ = false;
  }
  if (!text) return -1;
  text_ = text;
  ParseInitText(text_);
  targets_ = rules::LoadTargets(folder_ + "rule_targets.xml");
  callback_ = callback;
  initialised_ = true;
  return 0;
}

int RuleEngine::Create(const char* name, CfgDataCallback callback) {
  if (!name) return -1;
  // A known name returns its existing handle, and the callback passed now is ignored.
  if (Category* known = Find(name)) return known->handle;
  Category& category = categories_[next_handle_];
  category.handle = next_handle_++;
  category.name = name;
  // With folder_ "cfg/" and name "stock" this is "cfg/stock/".
  category.path = folder_ + name + "/";
  category.callback = callback;
  return category.handle;
}

bool SafeFileName(const std::string& name) {
  // Searches by whole GBK characters, so a trailing byte equal to "\" does not count as a
  // separator. The ".." test refuses a name such as "a..b" too.
  return qor_platform::GbkFindFirstOf(name, "\\/") == std::string::npos &&
         name.find("..") == std::string::npos;
}

int RuleEngine::GetRule(int handle, const char* file_name, const char* conditions, Rule* out) {
  if (!file_name || !conditions || !out) return -2;
  if (!initialised_) return -3;
  Category* category = Find(handle);
  if (!category) return -4;
  std::vector<rules::Condition> parsed = rules::ParseConditions(conditions);
  if (parsed.empty()) return -2;
  // A rule file lies inside its category's folder.
  if (!SafeFileName(file_name)) return -1;
  if (!category->cached || category->cached_name != file_name) {
    // Loaded into a local first, so a failed load leaves the previously cached file and its name
    // in place.
    std::unique_ptr<RuleFile> loaded = rules::LoadRuleFile(category->path + file_name + ".xml");
    if (!loaded) return -1;
    category->cached = std::move(loaded);
    category->cached_name = file_name;
  }
  rules::RuleQuery query(conditions, std::move(parsed),
                         category->callback ? category->callback : callback_, &targets_);
  const rules::RuleRecord* rule = query.Select(*category->cached);
  if (!rule) return -1;
  out->id = rule->id;
  // The blocks are flattened into one list, and entries already in out->actions stay in front.
  for (const auto& block : rule->actions)
    for (const auto& action : block) out->actions.push_back(action);
  return 0;
}

}  // namespace

int InitCfgRules(const char* text, CfgDataCallback callback) {
  return g_engine.Get()->Init(text, callback);
}

int CreateCfgCategory(const char* name, CfgDataCallback callback) {
  return g_engine.Get()->Create(name, callback);
}

int DestroyCfgCategory(int handle) { return g_engine.Get()->Destroy(handle); }

int QueryCfgCategory(int handle, CfgCategory* out) {
  Category* category = out ? g_engine.Get()->Find(handle) : nullptr;
  if (!category) return -1;
  out->name = category->name;
  out->path = category->path;
  return 0;
}

int QueryCfgCategory(const char* name, CfgCategory* out) {
  Category* category = name && out ? g_engine.Get()->Find(name) : nullptr;
  if (!category) return -1;
  out->name = category->name;
  out->path = category->path;
  return 0;
}

int GetCfgRule(int handle, const char* file_name, const char* conditions, Rule* out) {
  return g_engine.Get()->GetRule(handle, file_name, conditions, out);
}

}  // namespace qor_base
