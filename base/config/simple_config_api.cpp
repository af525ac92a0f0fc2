// The exports over profile stores and their lists.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/config/config_api.h"
#include "base/config/config_api_internal.h"
#include "base/config/simple_config.h"

namespace {

// Config_ functions read a profile handle as the document handle it begins with.
static_assert(std::is_standard_layout_v<CSimpleConfig> && CSimpleConfig::HelpOffset() == 0,
              "a profile handle must begin with its document handle");
// Name functions read an entry as the name it begins with.
static_assert(std::is_standard_layout_v<CSimpleConfig::Entry> &&
                  offsetof(CSimpleConfig::Entry, name) == 0,
              "an entry must begin with its name");

using qor_base::PutText;
using qor_base::TextRule;
using Names = qor_base::ListWalk<std::string>;
using Entries = qor_base::ListWalk<CSimpleConfig::Entry>;

// The cast is unchecked: a handle must be one that Simple_GetConfig or GetSystemConfig returned,
// since both turn a CSimpleConfig pointer into the void pointer.
CSimpleConfig* Profile(void* profile) { return static_cast<CSimpleConfig*>(profile); }

}  // namespace

extern "C" {

void* Simple_GetConfig(const char* name, int mode) {
  // The enum has int as its fixed underlying type, so any mode value survives the cast; 7, say,
  // waits for Save just as 1 does.
  auto* profile = new CSimpleConfig(name, static_cast<CSimpleConfig::eModeFlag>(mode));
  // A non-null handle thus means the configuration was found, and the caller owns it until
  // Simple_ReleaseConfig.
  if (profile->IsExist()) return profile;
  delete profile;
  return nullptr;
}

void Simple_ReleaseConfig(void* profile) { delete Profile(profile); }
bool Simple_Save(void* profile) { return Config_Save(profile); }
void Simple_Reload(void* profile) { Config_Reload(profile); }

int Simple_SGetProfileType(void* profile, const char* section, const char* entry) {
  return profile ? Profile(profile)->SGetProfileType(section, entry) : -1;
}

int Simple_SGetProfileInt(void* profile, const char* section, const char* entry, int def) {
  // A null handle reads like a missing entry, so the caller cannot tell the two apart by the
  // result.
  return profile ? Profile(profile)->SGetProfileInt(section, entry, def) : def;
}

bool Simple_SWriteProfileInt(void* profile, const char* section, const char* entry, int value) {
  // With mode 0, false can also mean that the entry was changed in memory but the save after it
  // failed.
  return profile && Profile(profile)->SWriteProfileInt(section, entry, value) != 0;
}

bool Simple_SGetProfileString(void* profile, const char* section, const char* entry, char* buffer,
                              int* size, const char* def) {
  // Without a handle not even the default is copied; buffer and size stay as they were.
  if (!profile) return false;
  // The returned CString is a temporary that lives until the end of this full expression, so it
  // outlasts the PutText call.
  return PutText(Profile(profile)->SGetProfileString(section, entry, def).str(), buffer, size,
                 TextRule::kT1);
}

bool Simple_SWriteProfileString(void* profile, const char* section, const char* entry, const char* text) {
  return profile && Profile(profile)->SWriteProfileString(section, entry, text) != 0;
}

bool Simple_SGetProfileBinary(void* profile, const char* section, const char* entry,
                              unsigned char* buffer, int* size) {
  if (!profile || !size) return false;
  CSimpleConfig::Bytes bytes;
  // The size goes back through an int, so a value too long for one is reported like a missing
  // entry: size 0 and false.
  if (!Profile(profile)->SGetProfileBinary(section, entry, bytes) || !bytes ||
      bytes->size() > static_cast<size_t>(INT32_MAX)) {
    *size = 0;
    return false;
  }
  const int count = static_cast<int>(bytes->size());
  // `size` carries the capacity in and the length out, so the capacity is read before it is
  // overwritten. For a 10-byte value, a null buffer gives 10 and true, a capacity of 4 gives 10
  // and false with nothing copied, and 16 gives 10 and the bytes.
  const int had = *size;
  *size = count;
  if (!buffer) return true;
  if (had < count) return false;
  // memcpy needs valid pointers even for zero bytes, so an empty value skips it and still
  // succeeds.
  if (count) memcpy(buffer, bytes->data(), static_cast<size_t>(count));
  return true;
}

bool Simple_SWriteProfileBinary(void* profile, const char* section, const char* entry,
                                unsigned char* bytes, int count) {
  // A negative count would become a huge unsigned one, -1 turning into 4294967295; 0 is passed on.
  if (!profile || count < 0) return false;
  return Profile(profile)->SWriteProfileBinary(section, entry, bytes, static_cast<unsigned>(count)) != 0;
}

bool Simple_SDeleteSection(void* profile, const char* section) {
  return profile && Profile(profile)->SDeleteSection(section) != 0;
}

bool Simple_SDeleteEntry(void* profile, const char* section, const char* entry) {
  return profile && Profile(profile)->SDeleteEntry(section, entry) != 0;
}

void* Simple_EnumSectionHandle(void* profile, const char* section) {
  if (!profile) return nullptr;
  // The vector itself is the handle. It holds copies of the names, so later changes to the store
  // do not show in it, and the caller frees it with Simple_EnumSectionRelease.
  auto* names = new std::vector<std::string>;
  // No section and no sub-sections both end as null, so a list handed out has at least one name.
  if (Profile(profile)->EnumSection(*names, section) > 0) return names;
  delete names;
  return nullptr;
}

void* Simple_EnumSectionBegin(void* list) { return Names::Begin(list); }
void* Simple_EnumSectionEnd(void* list) { return Names::End(list); }
void* Simple_EnumSectionNext(void* list, void* item) { return Names::Next(list, item); }
void* Simple_EnumSectionPrev(void* list, void* item) { return Names::Prev(list, item); }
bool Simple_EnumSectionName(void* item, char* buffer, int* size) {
  return qor_base::PutItemName(static_cast<const std::string*>(item), buffer, size);
}
void Simple_EnumSectionRelease(void* list) { Names::Release(list); }

void* Simple_EnumEntryHandle(void* profile, const char* section) {
  if (!profile) return nullptr;
  auto* entries = new std::vector<CSimpleConfig::Entry>;
  // As with sections, null stands for an empty result; this list holds Entry items, so it goes
  // only to the Simple_EnumEntry functions.
  if (Profile(profile)->EnumEntry(*entries, section) > 0) return entries;
  delete entries;
  return nullptr;
}

void* Simple_EnumEntryBegin(void* list) { return Entries::Begin(list); }
void* Simple_EnumEntryEnd(void* list) { return Entries::End(list); }
void* Simple_EnumEntryNext(void* list, void* item) { return Entries::Next(list, item); }
void* Simple_EnumEntryPrev(void* list, void* item) { return Entries::Prev(list, item); }
bool Simple_EnumEntryName(void* item, char* buffer, int* size) {
  // The null test comes first because taking a member's address through a null item would be
  // undefined.
  return qor_base::PutItemName(item ? &static_cast<CSimpleConfig::Entry*>(item)->name : nullptr, buffer,
                               size);
}

bool Simple_EnumEntryType(void* item, int* out) {
  if (!out) return false;
  // A null item still sets the output, to the same -1 that stands for no type.
  if (!item) {
    *out = -1;
    return false;
  }
  *out = static_cast<CSimpleConfig::Entry*>(item)->type;
  return true;
}

void Simple_EnumEntryRelease(void* list) { Entries::Release(list); }

// The singleton owns this store, so the handle is not for Simple_ReleaseConfig, which would delete
// it.
void* GetSystemConfig() { return CSystemConfig::GetInstance()->GetSystemConfig(); }

}  // extern "C"
