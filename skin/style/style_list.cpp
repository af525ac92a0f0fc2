/*
 * Reads the style list from the configuration into records and finds one by name. Read rebuilds
 * the records, walking the style elements and, inside each, the children that name its files; Find
 * then searches in list order. Find's pointers lead into the record vector, so the next Read
 * invalidates them.
 */
#include "skin/style/style_list.h"

#include <string>
#include <vector>

#include "base/config/cfg_help.h"
#include "base/config/config_manager.h"
#include "base/runtime/lazy_singleton.h"

namespace qor_skin {

namespace {

qor_base::LazySingleton<StyleList> g_style_list;

// A std::string must not be built from null, so an absent value becomes empty text here.
const char* Text(const char* value) { return value ? value : ""; }

}  // namespace

StyleList* StyleList::GetInstance() { return g_style_list.Get(); }

bool StyleList::Read() {
  records_.clear();
  CCfgHelp help;
  if (!CConfigManager::GetInstance()->GetConfig(kConfigName, help)) return false;
  CCfgNode* root = help.RootNode();
  if (!root) return false;
  const std::string folder = help.GetCurrentPath();
  for (CCfgNode* node = help.FirstChild(root, "style"); node;
       node = help.NextSiblingNode(node, "style")) {
    StyleInfo info;
    info.config_name = kConfigName;
    std::vector<std::string> attributes;
    node->GetAllAttribute(attributes);
    for (const std::string& attribute : attributes) {
      const char* value = Text(node->GetString(attribute.c_str()));
      if (attribute == "name")
        info.name = value;
      else if (attribute == "des")
        info.description = value;
      else if (attribute == "default" && std::string(value) == "1")
        default_name_ = info.name;
    }
    for (CCfgNode* child = help.FirstChild(node, nullptr); child;
         child = help.NextSiblingNode(child, nullptr)) {
      std::string element = Text(child->GetNodeName());
      // With the folder D:\skin and the file black\images.xml, the path becomes
      // D:\skin\black\images.xml. The separator is added here, so the attribute needs none in
      // front.
      mfc::CString path = mfc::CString(folder) + "\\" + Text(child->GetString("file"));
      if (element == "colorfont")
        info.colorfont_file = path;
      else if (element == "img")
        info.image_file = path;
    }
    if (!info.name.IsEmpty()) records_.push_back(std::move(info));
  }
  return true;
}

const StyleInfo* StyleList::Find(const char* name) {
  mfc::CString wanted(name);
  wanted.Trim();
  for (StyleInfo& info : records_) {
    info.name.Trim();
    if (info.name == wanted) return &info;
  }
  return nullptr;
}

}  // namespace qor_skin
