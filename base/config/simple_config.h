// CSimpleConfig: settings kept as in a private profile file, entries inside
// sections, but stored in one XML configuration document: sections are
// "section" elements (attribute "name") that may nest under the root
// element, entries are "entry" elements (attributes "name" and "type":
// "INT", "STRING" or "BINARY") whose text is the value (decimal digits, the
// text itself, Base64). Section paths name nested sections separated by
// "\"; section and entry names ignore letter case.
//
// The document is the configuration's shared one
// (CConfigManager::GetSafeConfig), so stores on one configuration see each
// other's writes. With the mode flag 0 every write or delete saves the
// document; with another flag changes stay in memory until Save.
//
// CSystemConfig is the process's store over "system\config".
//
// Reads fall back to the caller's default (numbers, texts), 0 (bytes) or -1
// (type); writes and deletes report 0 when the document, section or entry is
// missing, or the save that follows fails. Each document operation takes the
// document's lock, but a read-modify-write is not atomic as a whole. Nothing
// here logs or throws.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/config/cfg_help.h"
#include "base/text/byte_buffer.h"
#include "platform/mfc/string.h"
#include "qor_base_export.h"

namespace qor_base {
template <typename T>
class LazySingleton;
}

class QOR_BASE_API CSimpleConfig {
 public:
  // 0 saves after every change; any other value waits for Save.
  enum eModeFlag : int { kSaveEachChange = 0, kSaveOnRequest = 1 };
  enum eType : int { kTypeNone = -1, kTypeInt = 0, kTypeString = 1, kTypeBinary = 2 };
  struct Entry {
    std::string name;
    eType type;
  };
  using Bytes = std::shared_ptr<qor_base::_buffer<unsigned char>>;

  // Opens the named configuration; IsExist is false when there is none.
  CSimpleConfig(const char* name, eModeFlag mode);
  ~CSimpleConfig();

  bool IsExist() const { return help_.IsExist(); }
  bool Save() { return help_.Save(); }
  void Reload() { help_.Reload(); }

  // The entry's text read as atoi does (a "STRING" entry "12abc" gives 12,
  // "abc" 0); the default when the section, entry or text is missing.
  int SGetProfileInt(const char* section, const char* entry, int def);
  int SWriteProfileInt(const char* section, const char* entry, int value);
  // A null default gives "".
  mfc::CString SGetProfileString(const char* section, const char* entry, const char* def);
  int SWriteProfileString(const char* section, const char* entry, const char* value);
  // The decoded bytes into `out` (replacing what it held): 1; 0 when missing.
  int SGetProfileBinary(const char* section, const char* entry, Bytes& out);
  int SWriteProfileBinary(const char* section, const char* entry, unsigned char* bytes,
                          unsigned int count);
  // The type of the section's first child of any element name with that
  // "name"; -1 when none.
  eType SGetProfileType(const char* section, const char* entry);
  int SDeleteSection(const char* section);
  int SDeleteEntry(const char* section, const char* entry);
  // Appends the names of the section's sub-sections; returns how many. An
  // empty path finds nothing.
  int EnumSection(std::vector<std::string>& out, const char* section);
  // Appends the section's typed entries; returns how many.
  int EnumEntry(std::vector<Entry>& out, const char* section);

  // Where the store's handle lies in it: first, so that exported callers
  // may take a store's address for its document handle.
  static constexpr size_t HelpOffset() { return offsetof(CSimpleConfig, help_); }

 protected:
  static eType GetType(CCfgNode* node);
  // The sub-section path from `start`: the first "section" child (any
  // letter case) whose "name" equals the head, then the rest; null when
  // there is none or the path is empty.
  CCfgNode* NodeFromPath(CCfgNode* start, const char* section);

 private:
  // The section for a value, made on the way when `create`; the root for a
  // path without pieces.
  CCfgNode* ValueSection(const char* section, bool create);
  // The entry for a value in the section, made when `create`.
  CCfgNode* ValueEntry(CCfgNode* section, const char* entry, bool create);
  // Writes an entry's name, type and text, then saves as the mode says.
  int WriteEntry(const char* section, const char* entry, const char* type, const std::string& text);
  // 1, or the result of the save that the mode flag asks for.
  int Saved();

  CCfgHelp help_;
  int mode_;
};

class QOR_BASE_API CSystemConfig : public CSimpleConfig {
 public:
  static CSystemConfig* GetInstance();
  CSimpleConfig* GetSystemConfig() { return this; }
  void Reload() { CSimpleConfig::Reload(); }

 private:
  friend class qor_base::LazySingleton<CSystemConfig>;
  CSystemConfig();
  ~CSystemConfig();
};
