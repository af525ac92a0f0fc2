/*
 * Stores typed values in a tree of "section" and "entry" nodes, found by their "name" attribute
 * along a path split at backslashes. Reading and writing values goes through ValueSection and
 * ValueEntry, which can create what is absent; type queries, deletion and listing go through
 * NodeFromPath, which never creates. The constructor binds the helper to a named configuration,
 * and the operations test IsExist before they touch the tree. Changes end in Saved, which decides
 * whether the document is written out at once.
 */
#include "base/config/simple_config.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/config/config_manager.h"
#include "base/crypto/crpty.h"
#include "base/runtime/lazy_singleton.h"
#include "platform/text/dbcs.h"

namespace {

qor_base::LazySingleton<CSystemConfig> g_system_config;

bool NameIs(CCfgNode* node, const std::string& name) {
  const char* value = node->GetString("name");
  // A node without a name matches nothing, not even an empty name.
  return value && qor_platform::GbkEqualNoCase(value, name);
}

bool TagIs(CCfgNode* node, const char* tag) {
  const char* name = node->GetNodeName();
  return name && qor_platform::GbkEqualNoCase(name, tag);
}

// The pieces of a section path between its "\", empty ones dropped.
std::vector<std::string> Pieces(const char* path) {
  std::vector<std::string> out;
  const std::string text = path;
  size_t start = 0;
  for (;;) {
    // In GBK the second byte of a character can equal a backslash, so a plain byte search could
    // cut a character in half.
    size_t cut = qor_platform::GbkFind(text, '\\', start);
    std::string piece = text.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    // "a\\b\" gives "a" and "b"; an empty path gives no pieces, which makes ValueSection return
    // the root.
    if (!piece.empty()) out.push_back(std::move(piece));
    if (cut == std::string::npos) return out;
    start = cut + 1;
  }
}

}  // namespace

CSimpleConfig::CSimpleConfig(const char* name, eModeFlag mode) : mode_(mode) {
  CConfigManager::GetInstance()->GetSafeConfig(name, help_);
}

CSimpleConfig::~CSimpleConfig() = default;

// The condition groups as (mode differs or save succeeded) ? 1 : 0. In other modes nothing is
// saved here and the answer is 1.
int CSimpleConfig::Saved() { return mode_ != kSaveEachChange || help_.Save() ? 1 : 0; }

// With create set, the walk adds only the missing levels: for "a\b" with "a" present, just "b".
// Levels added before a failure stay in the tree.
CCfgNode* CSimpleConfig::ValueSection(const char* section, bool create) {
  CCfgNode* node = help_.RootNode();
  if (!node) return nullptr;
  for (const std::string& piece : Pieces(section)) {
    CCfgNode* child = help_.FirstChild(node, "section");
    while (child && !NameIs(child, piece)) child = help_.NextSiblingNode(child, "section");
    if (!child) {
      if (!create || !(child = help_.InsertEndChild(node, "section"))) return nullptr;
      // The name has to be set at once, or the next lookup would miss this section and add
      // another.
      child->SetString("name", piece.c_str());
    }
    node = child;
  }
  return node;
}

CCfgNode* CSimpleConfig::ValueEntry(CCfgNode* section, const char* entry, bool create) {
  CCfgNode* child = help_.FirstChild(section, "entry");
  while (child && !NameIs(child, entry)) child = help_.NextSiblingNode(child, "entry");
  // The new entry has neither name nor type yet; WriteEntry sets both.
  if (!child && create) child = help_.InsertEndChild(section, "entry");
  return child;
}

// Stricter than ValueSection: an empty path or a leading backslash finds nothing, and an empty
// piece in the middle is looked up as a name instead of being skipped. One trailing backslash does
// no harm, as the rest is then empty and the loop ends.
CCfgNode* CSimpleConfig::NodeFromPath(CCfgNode* start, const char* section) {
  if (!start || !section || !*section || *section == '\\') return nullptr;
  std::string rest = section;
  CCfgNode* node = start;
  while (!rest.empty()) {
    size_t cut = qor_platform::GbkFind(rest, '\\');
    const std::string head = rest.substr(0, cut);
    rest = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
    CCfgNode* child = help_.FirstChild(node, nullptr);
    // The walk covers children of any tag and compares the tag here, so its letter case does not
    // matter.
    while (child && !(TagIs(child, "section") && NameIs(child, head)))
      child = help_.NextSiblingNode(child, nullptr);
    if (!child) return nullptr;
    node = child;
  }
  return node;
}

CSimpleConfig::eType CSimpleConfig::GetType(CCfgNode* node) {
  const char* type = node ? node->GetString("type") : nullptr;
  // An absent type and an unknown one both give kTypeNone, and a null node is accepted.
  if (!type) return kTypeNone;
  if (qor_platform::GbkEqualNoCase(type, "INT")) return kTypeInt;
  if (qor_platform::GbkEqualNoCase(type, "STRING")) return kTypeString;
  if (qor_platform::GbkEqualNoCase(type, "BINARY")) return kTypeBinary;
  return kTypeNone;
}

// ---- Values ----

int CSimpleConfig::SGetProfileInt(const char* section, const char* entry, int def) {
  if (!IsExist() || !section || !entry) return def;
  CCfgNode* found = ValueSection(section, false);
  found = found ? ValueEntry(found, entry, false) : nullptr;
  const char* text = found ? found->GetValue() : nullptr;
  // The default stands in only for a missing entry or value. Text that is no number gives 0, and
  // "12ab" gives 12.
  return text ? atoi(text) : def;
}

mfc::CString CSimpleConfig::SGetProfileString(const char* section, const char* entry, const char* def) {
  if (IsExist() && section && entry) {
    CCfgNode* found = ValueSection(section, false);
    found = found ? ValueEntry(found, entry, false) : nullptr;
    if (const char* text = found ? found->GetValue() : nullptr) return mfc::CString(text);
  }
  return mfc::CString(def);
}

int CSimpleConfig::SGetProfileBinary(const char* section, const char* entry, Bytes& out) {
  if (!IsExist() || !section || !entry) return 0;
  CCfgNode* found = ValueSection(section, false);
  found = found ? ValueEntry(found, entry, false) : nullptr;
  const char* text = found ? found->GetValue() : nullptr;
  if (!text) return 0;
  const size_t length = strlen(text);
  // Keeps the length and the one byte added to it within int, which the decoder's arguments need.
  if (length >= static_cast<size_t>(std::numeric_limits<int>::max())) return 0;
  // Base64 turns 4 characters into at most 3 bytes, so a buffer longer than the text is enough.
  std::vector<unsigned char> decoded(length + 1);
  int n = qor_base::crpty::Base64Decode(text, static_cast<int>(length), decoded.data(),
                                        static_cast<int>(decoded.size()));
  Bytes bytes = qor_base::MakeBuffer(static_cast<size_t>(n));
  if (n > 0) memcpy(bytes->data(), decoded.data(), static_cast<size_t>(n));
  // The caller's buffer is replaced only at this point; the earlier returns leave it as it was.
  // The result 1 means success, not a byte count.
  out = std::move(bytes);
  return 1;
}

int CSimpleConfig::WriteEntry(const char* section, const char* entry, const char* type,
                              const std::string& text) {
  if (!IsExist() || !section || !entry) return 0;
  CCfgNode* found = ValueSection(section, true);
  found = found ? ValueEntry(found, entry, true) : nullptr;
  if (!found) return 0;
  // Written for existing entries too, so the name takes the caller's letter case and the type
  // follows the latest write: an INT entry written as a string becomes STRING.
  found->SetString("name", entry);
  found->SetString("type", type);
  found->SetValue(text.c_str());
  // A 0 from here means the save failed; the value in memory has changed all the same.
  return Saved();
}

int CSimpleConfig::SWriteProfileInt(const char* section, const char* entry, int value) {
  return WriteEntry(section, entry, "INT", std::to_string(value));
}

int CSimpleConfig::SWriteProfileString(const char* section, const char* entry, const char* value) {
  return WriteEntry(section, entry, "STRING", value ? value : "");
}

int CSimpleConfig::SWriteProfileBinary(const char* section, const char* entry, unsigned char* bytes,
                                       unsigned int count) {
  // Null bytes are accepted with a count of 0. The upper limit keeps count * 1.4 + 4 within int.
  if ((!bytes && count) || count > static_cast<unsigned>(std::numeric_limits<int>::max() / 2)) return 0;
  // Base64 needs 4 characters for each 3 bytes begun, plus a final zero: 4 bytes take 8 + 1, and 4
  // * 1.4 + 4 gives 9.
  std::vector<char> text(static_cast<size_t>(count * 1.4 + 4), '\0');
  qor_base::crpty::Base64Encode(bytes, static_cast<int>(count), text.data(),
                                static_cast<int>(text.size()));
  return WriteEntry(section, entry, "BINARY", text.data());
}

// ---- Sections and lists ----

CSimpleConfig::eType CSimpleConfig::SGetProfileType(const char* section, const char* entry) {
  if (!IsExist() || !section || !entry) return kTypeNone;
  CCfgNode* found = NodeFromPath(help_.RootNode(), section);
  // Children are matched by name alone, whatever their tag; the first match decides the type.
  for (CCfgNode* child = found ? help_.FirstChild(found, nullptr) : nullptr; child;
       child = help_.NextSiblingNode(child, nullptr))
    if (NameIs(child, entry)) return GetType(child);
  return kTypeNone;
}

int CSimpleConfig::SDeleteSection(const char* section) {
  if (!IsExist() || !section) return 0;
  CCfgNode* found = NodeFromPath(help_.RootNode(), section);
  // An empty path also ends here, so the root itself cannot be deleted.
  if (!found) return 0;
  help_.Remove(found);
  return Saved();
}

int CSimpleConfig::SDeleteEntry(const char* section, const char* entry) {
  if (!IsExist() || !section || !entry) return 0;
  CCfgNode* found = NodeFromPath(help_.RootNode(), section);
  for (CCfgNode* child = found ? help_.FirstChild(found, nullptr) : nullptr; child;
       child = help_.NextSiblingNode(child, nullptr)) {
    if (!NameIs(child, entry)) continue;
    help_.Remove(child);
    // Leaves the loop straight after the removal, because the walk must not step on from a removed
    // node.
    return Saved();
  }
  return 0;
}

int CSimpleConfig::EnumSection(std::vector<std::string>& out, const char* section) {
  if (!IsExist() || !section) return 0;
  CCfgNode* found = NodeFromPath(help_.RootNode(), section);
  int count = 0;
  for (CCfgNode* child = found ? help_.FirstChild(found, nullptr) : nullptr; child;
       child = help_.NextSiblingNode(child, nullptr)) {
    const char* name = child->GetString("name");
    if (!name || !TagIs(child, "section")) continue;
    // Names are added behind what the caller's list already holds, while the count covers this
    // call alone. Nested sections are not entered.
    out.emplace_back(name);
    ++count;
  }
  return count;
}

int CSimpleConfig::EnumEntry(std::vector<Entry>& out, const char* section) {
  if (!IsExist() || !section) return 0;
  CCfgNode* found = NodeFromPath(help_.RootNode(), section);
  int count = 0;
  for (CCfgNode* child = found ? help_.FirstChild(found, nullptr) : nullptr; child;
       child = help_.NextSiblingNode(child, nullptr)) {
    const char* name = child->GetString("name");
    eType type = GetType(child);
    // Entries without a known type are passed over, so the count can be lower than the number of
    // entries present.
    if (!name || !TagIs(child, "entry") || type == kTypeNone) continue;
    out.push_back(Entry{name, type});
    ++count;
  }
  return count;
}

// ---- The system store ----

CSystemConfig::CSystemConfig() : CSimpleConfig("system\\config", kSaveEachChange) {}
CSystemConfig::~CSystemConfig() = default;

// This store uses kSaveEachChange, so each successful change is followed by a save attempt;
// several writes in a row mean several saves.
CSystemConfig* CSystemConfig::GetInstance() { return g_system_config.Get(); }
