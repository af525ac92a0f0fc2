// FontTable: the fonts of one style, by name, read from and written back to
// the "fonts" section of its colour-and-font file (CCfgPath under the
// table's configuration name). Each child element of the section is one
// LOGFONT:
//   <font qorfontname="PLUG_TITLE" facename="宋体" height="-12" width="0"
//         weight="400" itatic="0" underline="0" quality="0" charset="134"
//         outprecision="0" pitchandfamily="0" des="..."/>
// Fields the element lacks take the defaults (height -16, weight 400, face
// "宋体", the rest 0); numbers read as a 32-bit strtol, the byte fields keep
// their low 8 bits, a face name of 32 bytes or more is cut to 31 bytes at a
// character boundary. Of two fonts of one name the first stays.
//
// The table owns its CFonts: a pointer from GetFont is good until the next
// Load or ReplaceFont of that name. Save rewrites the section's children as
// "font" elements in name order and needs the file to exist. For the UI
// thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "platform/mfc/gdi_object.h"
#include "platform/mfc/string.h"
#include "qor_skin_export.h"

class TiXmlElement;

namespace qor_skin {

struct FontEntry {
  std::unique_ptr<mfc::CFont> font;
  mfc::CString description;
};

class QOR_SKIN_API FontTable {
 public:
  FontTable();
  ~FontTable();
  FontTable(const FontTable&) = delete;
  FontTable& operator=(const FontTable&) = delete;

  void SetConfigKeyName(const char* name) { config_name_ = name; }

  // False when the file cannot be opened (the table unchanged) or has no
  // root or "fonts" section (the table empty).
  bool Load(const char* file);
  bool Save(const char* file) const;

  // Null when missing.
  mfc::CFont* GetFont(const char* name) const;
  mfc::CString GetDescription(const char* name) const;
  // The names in byte order.
  std::vector<mfc::CString> GetNames() const;
  // A copy of `font` under the name; an empty description keeps the old one.
  bool ReplaceFont(const char* name, const mfc::CFont* font, const char* description);

  const mfc::CString& GetPath() const { return path_; }

  // The LOGFONT of a font element as loading reads it.
  static gdi::LOGFONT ReadLogFont(const TiXmlElement& element);

 private:
  mfc::CString config_name_;
  mfc::CString path_;
  // Inserts under a free name; false when it is taken.
  bool Insert(const std::string& name, FontEntry entry);
  void Erase(const std::string& name);

  std::map<std::string, FontEntry, std::less<>> fonts_;  // byte order
  // The same fonts by hash: the views point at the map's keys, which stay put.
  std::unordered_map<std::string_view, const FontEntry*> index_;
};

}  // namespace qor_skin
