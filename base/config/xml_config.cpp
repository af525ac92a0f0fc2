/*
 * Keeps a TinyXML document together with a map from its elements to the node wrappers handed out
 * to callers. The locked operations near the end take the optional lock and pass on to the
 * underscore methods, which do the work and take no lock themselves. Those turn a caller's node
 * into its element, walk or edit the TinyXML tree, and wrap the resulting element through the map.
 * Wrappers hold bare element pointers, so removal, file loading and reloading free them before
 * touching the elements.
 */
#include "base/config/xml_config.h"

#include <vector>

#include "base/config/cfg_path.h"
#include "base/config/config_text_internal.h"
#include "base/config/lock_scope_internal.h"
#include "base/fs/file_helper.h"
#include "base/fs/path.h"
#include "base/xml/tinyxml_file_internal.h"
#include "base/xml/tinyxml_parse_internal.h"
#include "platform/text/dbcs.h"

using qor_base::OptionalLock;

CXmlConfig::CXmlConfig() : document_(new TiXmlDocument) {}

CXmlConfig::~CXmlConfig() {
  FreeNodes();
  delete document_;
}

// The document and the nodes are raw pointers with a single owner, and a memberwise copy would
// delete them twice. A copy therefore starts with an empty document and takes no path, lock or
// element information, and assignment changes nothing.
CXmlConfig::CXmlConfig(const CXmlConfig&) : CConfig(), document_(new TiXmlDocument) {}
CXmlConfig& CXmlConfig::operator=(const CXmlConfig&) { return *this; }

// ---- Nodes ----

CXmlCfgNode* CXmlConfig::_GetNodeFromMap(TiXmlElement* element) {
  // Lets callers pass the result of a TinyXML search straight in: no element found becomes no
  // node.
  if (!element) return nullptr;
  auto it = nodes_.find(element);
  if (it != nodes_.end()) return it->second;
  auto* node = new CXmlCfgNode(element, this);
  // A node receives the lock only here, when it is made; later calls return the stored node as it
  // is.
  if (lock_) node->SetLock(lock_);
  nodes_.emplace(element, node);
  return node;
}

TiXmlElement* CXmlConfig::ElementOf(CCfgNode* node) const {
  // A node of another document is none of this one's.
  auto* xml = dynamic_cast<CXmlCfgNode*>(node);
  // The owner check keeps a foreign element out of this document's map and edits. A node of
  // another class fails the cast and gives null as well.
  return xml && xml->GetConfig() == this ? xml->Element() : nullptr;
}

// The elements stay with the TinyXML document; only the wrappers are deleted, so pointers to them
// held by callers end here.
void CXmlConfig::FreeNodes() {
  for (auto& entry : nodes_) delete entry.second;
  nodes_.clear();
}

// Must run while the subtree still exists, since it finds the wrappers by walking the elements.
// Elements that were never asked for have no map entry and are just passed through.
void CXmlConfig::FreeNodesBelow(TiXmlElement* top) {
  // Without recursion: a document may nest deeper than the stack allows.
  std::vector<TiXmlElement*> pending{top};
  while (!pending.empty()) {
    TiXmlElement* element = pending.back();
    pending.pop_back();
    auto it = nodes_.find(element);
    if (it != nodes_.end()) {
      delete it->second;
      nodes_.erase(it);
    }
    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
      pending.push_back(child);
  }
}

TiXmlElement* CXmlConfig::_FindNeedNode(TiXmlElement* element, const std::string& name) {
  if (name.empty()) return nullptr;
  for (; element; element = element->NextSiblingElement())
    if (name == element->Value()) return element;
  return nullptr;
}

CCfgNode* CXmlConfig::_RootNode() { return _GetNodeFromMap(document_->FirstChildElement()); }

CCfgNode* CXmlConfig::_NodeFromPath(const char* path) {
  if (!path || !*path) return nullptr;
  std::string rest = path;
  TiXmlElement* current = document_->FirstChildElement();
  for (;;) {
    // The search is by GBK character because the second byte of a two-byte character can equal the
    // backslash, and a plain byte search would split the name there.
    size_t cut = qor_platform::GbkFindFirstOf(rest, "\\/");
    std::string head = cut == std::string::npos ? rest : rest.substr(0, cut);
    // For "a\b\" the first round looks for "a" and leaves "b\"; the second looks for "b" and
    // leaves nothing, so "b" is returned. For "a\\b" the second head is empty, which _FindNeedNode
    // refuses.
    rest = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
    TiXmlElement* found = _FindNeedNode(current, head);
    if (!found) return nullptr;
    if (rest.empty()) return _GetNodeFromMap(found);
    current = found->FirstChildElement();
  }
}

CCfgNode* CXmlConfig::_Parent(CCfgNode* node) {
  TiXmlElement* element = ElementOf(node);
  if (!element || !element->Parent()) return nullptr;
  // The parent of a top-level element is the document, which is no element, so the result is null
  // there.
  return _GetNodeFromMap(element->Parent()->ToElement());
}

CCfgNode* CXmlConfig::_FirstChild(CCfgNode* node, const char* name) {
  TiXmlElement* element = ElementOf(node);
  if (!element) return nullptr;
  return _GetNodeFromMap(name ? element->FirstChildElement(name) : element->FirstChildElement());
}

CCfgNode* CXmlConfig::_NextSiblingNode(CCfgNode* node, const char* name) {
  TiXmlElement* element = ElementOf(node);
  if (!element) return nullptr;
  return _GetNodeFromMap(name ? element->NextSiblingElement(name) : element->NextSiblingElement());
}

CCfgNode* CXmlConfig::_InsertEndChild(CCfgNode* parent, const char* name) {
  // A null parent means the document itself, while a parent that belongs to another document
  // leaves no target and nothing is inserted.
  TiXmlNode* target = parent ? static_cast<TiXmlNode*>(ElementOf(parent)) : document_;
  if (!target) return nullptr;
  auto* element = new TiXmlElement(name ? name : "CfgNode");
  // LinkEndChild takes over this very element, so it is allocated here and the same pointer goes
  // into the map.
  target->LinkEndChild(element);
  return _GetNodeFromMap(element);
}

CCfgNode* CXmlConfig::_InsertBeforeChild(CCfgNode* node, const char* name) {
  TiXmlElement* element = ElementOf(node);
  if (!element || !element->Parent()) return nullptr;
  // InsertBeforeChild stores a copy of the temporary, so the node must be made from the returned
  // pointer. The same holds in _InsertAfterChild.
  TiXmlNode* inserted =
      element->Parent()->InsertBeforeChild(element, TiXmlElement(name ? name : "CfgNode"));
  return inserted ? _GetNodeFromMap(inserted->ToElement()) : nullptr;
}

CCfgNode* CXmlConfig::_InsertAfterChild(CCfgNode* node, const char* name) {
  TiXmlElement* element = ElementOf(node);
  if (!element || !element->Parent()) return nullptr;
  TiXmlNode* inserted =
      element->Parent()->InsertAfterChild(element, TiXmlElement(name ? name : "CfgNode"));
  return inserted ? _GetNodeFromMap(inserted->ToElement()) : nullptr;
}

void CXmlConfig::_Remove(CCfgNode* node) {
  TiXmlElement* element = ElementOf(node);
  if (!element) return;
  // The wrappers go first, the one for `node` included, so the caller's pointer is no longer
  // usable after this. `element` was fetched beforehand and stays valid for the removal.
  FreeNodesBelow(element);
  // RemoveChild deletes the element and everything below it.
  if (element->Parent()) {
    element->Parent()->RemoveChild(element);
  } else {
    delete element;
  }
}

// ---- Files ----

bool CXmlConfig::_LoadFile(const char* path) {
  file_path_ = path ? path : "";
  // Done before the load and whatever its outcome: node pointers obtained earlier are gone even
  // when the file cannot be read.
  FreeNodes();
  return qor_base::LoadTinyXmlFile(*document_, path, TIXML_DEFAULT_ENCODING);
}

bool CXmlConfig::_LoadFromFile(const char* text) {
  if (!text) return false;
  qor_base::ParseTinyXml(*document_, text, TIXML_DEFAULT_ENCODING);
  return true;
}

bool CXmlConfig::_SaveFile(const char* path) {
  if (!path) return false;
  qor_base::FileHelper::CreateDirFile(path, false);
  return qor_base::SaveTinyXmlFile(*document_, path);
}

bool CXmlConfig::_InitDocument(const char* version, const char* encoding) {
  if (!version || !encoding) return false;
  document_->LinkEndChild(new TiXmlDeclaration(version, encoding, ""));
  return true;
}

bool CXmlConfig::_GetStrXML(std::string& out) {
  out.clear();
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  printer.SetLineBreak("\n");
  bool ok = document_->Accept(&printer);
  out = printer.Str();
  return ok;
}

bool CXmlConfig::_Save() {
  // The path is required even when element information chooses the location, so a document built
  // in memory is saved only after SetLoadFilePath or LoadFile gave it one.
  if (file_path_.empty()) return false;
  if (element_info_) return CCfgPath(element_info_).SaveTinyXML(*document_);
  qor_base::FileHelper::CreateDirFile(file_path_.c_str(), false);
  return qor_base::SaveTinyXmlFile(*document_, file_path_.c_str());
}

void CXmlConfig::_Reload() {
  if (file_path_.empty()) return;
  // Callers must fetch their nodes again after a reload, and a failed load is not reported to
  // them.
  FreeNodes();
  if (element_info_) {
    CCfgPath(element_info_).OpenTinyXML(*document_, TIXML_DEFAULT_ENCODING);
  } else {
    qor_base::LoadTinyXmlFile(*document_, file_path_.c_str(), TIXML_DEFAULT_ENCODING);
  }
}

// ---- Locked operations ----

bool CXmlConfig::Save() {
  // The cache may hold the last reference: it goes after the lock is left.
  std::shared_ptr<CConfig> cached;
  // Kept in a local because releasing `cached` may destroy this very object; after the inner block
  // no member is touched. The cache is taken even when saving failed.
  bool ok;
  {
    OptionalLock hold(lock_);
    ok = _Save();
    if (element_info_) cached = element_info_->TakeCache();
  }
  return ok;
}

void CXmlConfig::Reload() {
  OptionalLock hold(lock_);
  _Reload();
}

CCfgNode* CXmlConfig::RootNode() {
  // This wrapper and those below differ from their underscore methods only by the lock. It covers
  // the lookup and the map insertion together, so two threads asking for one element cannot both
  // make a node.
  OptionalLock hold(lock_);
  return _RootNode();
}

CCfgNode* CXmlConfig::NodeFromPath(const char* path) {
  OptionalLock hold(lock_);
  return _NodeFromPath(path);
}

CCfgNode* CXmlConfig::Parent(CCfgNode* node) {
  OptionalLock hold(lock_);
  return _Parent(node);
}

CCfgNode* CXmlConfig::FirstChild(CCfgNode* node, const char* name) {
  OptionalLock hold(lock_);
  return _FirstChild(node, name);
}

CCfgNode* CXmlConfig::NextSiblingNode(CCfgNode* node, const char* name) {
  OptionalLock hold(lock_);
  return _NextSiblingNode(node, name);
}

CCfgNode* CXmlConfig::InsertEndChild(CCfgNode* parent, const char* name) {
  OptionalLock hold(lock_);
  return _InsertEndChild(parent, name);
}

CCfgNode* CXmlConfig::InsertBeforeChild(CCfgNode* node, const char* name) {
  OptionalLock hold(lock_);
  return _InsertBeforeChild(node, name);
}

CCfgNode* CXmlConfig::InsertAfterChild(CCfgNode* node, const char* name) {
  OptionalLock hold(lock_);
  return _InsertAfterChild(node, name);
}

void CXmlConfig::Remove(CCfgNode* node) {
  OptionalLock hold(lock_);
  _Remove(node);
}

bool CXmlConfig::LoadFile(const char* path) {
  OptionalLock hold(lock_);
  return _LoadFile(path);
}

bool CXmlConfig::LoadFromFile(const char* text) {
  OptionalLock hold(lock_);
  return _LoadFromFile(text);
}

bool CXmlConfig::SaveFile(const char* path) {
  OptionalLock hold(lock_);
  return _SaveFile(path);
}

bool CXmlConfig::InitDocument(const char* version, const char* encoding) {
  OptionalLock hold(lock_);
  return _InitDocument(version, encoding);
}

bool CXmlConfig::GetStrXML(std::string& out) {
  OptionalLock hold(lock_);
  return _GetStrXML(out);
}

// ---- Unlocked ----

bool CXmlConfig::SetLoadFilePath(const std::string& path) {
  file_path_ = path;
  return true;
}

void CXmlConfig::SetElementInfo(std::shared_ptr<tagElementInfo> info) { element_info_ = std::move(info); }

// Not guarded itself, so it belongs before the document is shared between threads and before the
// first node is made.
void CXmlConfig::SetLock(std::shared_ptr<qor_base::CriticalSection> lock) { lock_ = std::move(lock); }

std::string CXmlConfig::GetCurrentPath() {
  if (file_path_.empty()) return {};
  return qor_base::GPath(file_path_).Parent_Path().string();
}

std::string CXmlConfig::GetPath(bool user) {
  std::string current = GetCurrentPath();
  if (current.empty()) return {};
  // The added separator lets a folder that ends in "\cfg\system" match the patterns below, which
  // all end in one; it is taken off again at the end.
  std::string c = qor_base::Backslashed(current) + "\\";
  if (qor_platform::GbkFind(c, "\\cfg\\") == std::string::npos) return {};
  std::string name;
  const bool named = qor_base::GetProcessUserName(name);
  const std::string u = "\\user\\" + name + "\\";
  std::string result;
  if (user) {
    if (qor_platform::GbkFind(c, "\\cfg\\user\\") != std::string::npos) {
      result = c;
    } else if (qor_platform::GbkFind(c, "\\cfg\\system\\") != std::string::npos && named) {
      result = qor_base::ReplaceAll(c, "\\system\\", u);
    }
  } else {
    if (qor_platform::GbkFind(c, "\\cfg\\system\\") != std::string::npos) {
      result = c;
    } else if (named && qor_platform::GbkFind(c, u) != std::string::npos) {
      result = qor_base::ReplaceAll(c, u, "\\system\\");
    }
  }
  if (!result.empty() && result.back() == '\\') result.pop_back();
  return result;
}
