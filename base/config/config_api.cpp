// The exports over documents and nodes.
#include "base/config/config_api.h"

#include <cstring>

#include "base/config/cfg_help.h"
#include "base/config/config_api_internal.h"
#include "base/config/config_manager.h"

namespace qor_base {

// Copies a text out with a two-call protocol: *size holds the buffer's capacity on entry and the
// bytes needed, terminator included, on return. For "abc" a null buffer gives true and 4, a buffer
// of 3 gives false and 4 with nothing copied, and a buffer of 4 receives the text. An empty text
// fails with size 0 under kT1; otherwise it counts as a text that needs 1 byte.
bool PutText(const std::string& text, char* buffer, int* size, TextRule rule) {
  if (!size) return false;
  if (text.empty() && rule == TextRule::kT1) {
    *size = 0;
    return false;
  }
  const int needed = static_cast<int>(text.size() + 1);
  // Read before the next line overwrites it; otherwise the caller's capacity would be lost.
  const int had = *size;
  *size = needed;
  if (!buffer) return true;
  if (had < needed) return false;
  memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
  return true;
}

bool PutItemName(const std::string* name, char* buffer, int* size) {
  if (!size) return false;
  // A null name fails with size 0, while an empty name still reports size 1.
  if (!name) {
    *size = 0;
    return false;
  }
  return PutText(*name, buffer, size, TextRule::kT2);
}

}  // namespace qor_base

namespace {

using qor_base::PutText;
using qor_base::TextRule;
using Names = qor_base::ListWalk<std::string>;

// The cast is unchecked: the pointer must be one that GetConfig returned and ReleaseConfig has not
// yet taken.
CCfgHelp* Help(void* config) { return static_cast<CCfgHelp*>(config); }
CCfgNode* Node(void* node) { return static_cast<CCfgNode*>(node); }

}  // namespace

extern "C" {

// The caller owns the returned handle and gives it back through ReleaseConfig. On failure the new
// handle is deleted here and null returned, leaving nothing to release.
void* GetConfig(const char* name) {
  auto* help = new CCfgHelp;
  if (CConfigManager::GetInstance()->GetConfig(name, *help)) return help;
  delete help;
  return nullptr;
}

// Drops this handle's share; the document itself goes with its last share. Null is accepted.
void ReleaseConfig(void* config) { delete Help(config); }
bool Config_Save(void* config) { return config && Help(config)->Save(); }

void Config_Reload(void* config) {
  if (config) Help(config)->Reload();
}

// A null config returns false without touching *size, unlike an empty path, which sets it to 0.
bool Config_GetCurrentPath(void* config, char* buffer, int* size) {
  return config && PutText(Help(config)->GetCurrentPath(), buffer, size, TextRule::kT1);
}

bool Config_GetPath(void* config, char* buffer, int* size, bool user) {
  return config && PutText(Help(config)->GetPath(user), buffer, size, TextRule::kT1);
}

// Node pointers from this and the following functions are borrowed from the document and have no
// release call.
void* Config_RootNode(void* config) { return config ? Help(config)->RootNode() : nullptr; }
void* Config_NodeFromPath(void* config, const char* path) {
  return config ? Help(config)->NodeFromPath(path) : nullptr;
}
void* Config_Parent(void* config, void* node) {
  return config ? Help(config)->Parent(Node(node)) : nullptr;
}
void* Config_FirstChild(void* config, void* node, const char* name) {
  return config ? Help(config)->FirstChild(Node(node), name) : nullptr;
}
void* Config_NextSiblingNode(void* config, void* node, const char* name) {
  return config ? Help(config)->NextSiblingNode(Node(node), name) : nullptr;
}
void* Config_InsertEndChild(void* config, void* node, const char* name) {
  return config ? Help(config)->InsertEndChild(Node(node), name) : nullptr;
}
void* Config_InsertBeforeChild(void* config, void* node, const char* name) {
  return config ? Help(config)->InsertBeforeChild(Node(node), name) : nullptr;
}
void* Config_InsertAfterChild(void* config, void* node, const char* name) {
  return config ? Help(config)->InsertAfterChild(Node(node), name) : nullptr;
}

void Config_Remove(void* config, void* node) {
  if (config) Help(config)->Remove(Node(node));
}

void CfgNode_SetValue(void* node, const char* text) {
  if (node) Node(node)->SetValue(text);
}
void CfgNode_SetString(void* node, const char* name, const char* text) {
  if (node) Node(node)->SetString(name, text);
}
void CfgNode_SetInt(void* node, const char* name, int value) {
  if (node) Node(node)->SetInt(name, value);
}
void CfgNode_SetFloat(void* node, const char* name, float value) {
  if (node) Node(node)->SetFloat(name, value);
}
void CfgNode_SetDouble(void* node, const char* name, double value) {
  if (node) Node(node)->SetDouble(name, value);
}
void CfgNode_SetBool(void* node, const char* name, bool value) {
  if (node) Node(node)->SetBool(name, value);
}

const char* CfgNode_GetString(void* node, const char* name) {
  return node ? Node(node)->GetString(name) : nullptr;
}
const char* CfgNode_GetValue(void* node) { return node ? Node(node)->GetValue() : nullptr; }

bool CfgNode_GetContentText(void* node, char* buffer, int* size) {
  if (!node) return false;
  // Starts empty because GetContentText appends. A size query followed by a copy builds the text
  // twice.
  std::string text;
  Node(node)->GetContentText(text);
  return PutText(text, buffer, size, TextRule::kT2);
}

}  // extern "C"

namespace {

// A typed read of an attribute; a null node stores the default.
template <typename T, typename Read>
bool ReadNumber(void* node, T* out, T def, Read read) {
  if (!out) return false;
  if (!node) {
    *out = def;
    return false;
  }
  return read(Node(node), *out);
}

}  // namespace

extern "C" {

// With a null node and def 5, *out becomes 5 and the result is false, the same outcome as for an
// absent attribute.
bool CfgNode_GetInt(void* node, const char* name, int* out, int def) {
  return ReadNumber(node, out, def, [&](CCfgNode* n, int& v) { return n->GetInt(name, v, def); });
}
bool CfgNode_GetFloat(void* node, const char* name, float* out, float def) {
  return ReadNumber(node, out, def, [&](CCfgNode* n, float& v) { return n->GetFloat(name, v, def); });
}
bool CfgNode_GetDouble(void* node, const char* name, double* out, double def) {
  return ReadNumber(node, out, def, [&](CCfgNode* n, double& v) { return n->GetDouble(name, v, def); });
}
bool CfgNode_GetBool(void* node, const char* name, bool* out, bool def) {
  return ReadNumber(node, out, def, [&](CCfgNode* n, bool& v) { return n->GetBool(name, v, def); });
}

void CfgNode_RemoveAttribute(void* node, const char* name) {
  if (node) Node(node)->RemoveAttribute(name);
}
const char* CfgNode_GetNodeName(void* node) { return node ? Node(node)->GetNodeName() : nullptr; }
void CfgNode_SetNodeName(void* node, const char* name) {
  if (node) Node(node)->SetNodeName(name);
}
// Gives the document itself, a CConfig, not a CCfgHelp handle: it must not be passed to the
// Config_ functions or to ReleaseConfig, which cast to CCfgHelp.
void* CfgNode_GetConfig(void* node) { return node ? Node(node)->GetConfig() : nullptr; }

// Returns a heap copy of the attribute names, which the caller frees with
// CfgNode_AttributeRelease; later changes to the node do not alter it. A node without attributes
// gives null, so there is no list to free.
void* CfgNode_EnumAttributeHandle(void* node) {
  if (!node) return nullptr;
  auto* names = new std::vector<std::string>;
  if (Node(node)->GetAllAttribute(*names) > 0) return names;
  delete names;
  return nullptr;
}

void* CfgNode_AttributeBegin(void* list) { return Names::Begin(list); }
void* CfgNode_AttributeEnd(void* list) { return Names::End(list); }
void* CfgNode_AttributeNext(void* list, void* item) { return Names::Next(list, item); }
void* CfgNode_AttributePrev(void* list, void* item) { return Names::Prev(list, item); }
bool CfgNode_AttributeName(void* item, char* buffer, int* size) {
  // An item is the address of a string inside the list, so it must not be used after the list is
  // released.
  return qor_base::PutItemName(static_cast<const std::string*>(item), buffer, size);
}
void CfgNode_AttributeRelease(void* list) { Names::Release(list); }

}  // extern "C"
