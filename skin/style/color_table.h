// ColorTable: the colours of one style, read from and written back to its
// colour-and-font file (XML, GBK text, declared "GB2312") through the
// configuration's mode layers (CCfgPath under the table's configuration
// name). The file's colours are "color" elements of the root's first
// "colors" child:
//   <color name="PLUG_TEXT" value="0x00BBGGRR" des="..."/>
// A value counts only with a "0x" in it and keeps its low 24 bits; any other
// value is 0xFFFFFFFF, no colour. The entry named "DEFCOLOR" becomes the
// default colour, which lookups of a missing name answer and which a load
// without one leaves as it was.
//
// Save writes into an existing file only the elements a load would take (a
// "color" element whose trimmed name the table holds), leaving every other
// element as it stands, and a value only where its text does not read as
// the table's colour; a file that does not exist gets every entry. No colour
// is written as an empty value, since "0x00FFFFFF" would read back as white.
// Loads and saves report by their result only. For the UI thread.
#pragma once

#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "platform/mfc/string.h"
#include "qor_skin_export.h"

namespace qor_skin {

struct ColorEntry {
  mfc::CString name;  // trimmed
  gdi::COLORREF value = 0xFFFFFFFF;
  mfc::CString description;
};

class QOR_SKIN_API ColorTable {
 public:
  ColorTable();
  ~ColorTable();
  ColorTable(const ColorTable&) = delete;
  ColorTable& operator=(const ColorTable&) = delete;

  // The configuration under which files are resolved ("qor_skin\style").
  void SetConfigKeyName(const char* name) { config_name_ = name; }
  const mfc::CString& GetConfigKeyName() const { return config_name_; }

  // Empties the table and reads the file's colours; false only when the
  // file cannot be opened or parsed (the table is then empty).
  bool Load(const char* file);
  bool Save(const char* file) const;

  // The first entry of the name (exact), else the default colour.
  gdi::COLORREF GetColor(const char* name) const;
  // The first entry's description, else "".
  mfc::CString GetDescription(const char* name) const;
  // Changes the first entry of the name; nothing when there is none.
  void SetColor(const char* name, gdi::COLORREF value);

  gdi::COLORREF GetDefaultColor() const { return default_color_; }
  const std::vector<ColorEntry>& Entries() const { return entries_; }

  // The file's text of a colour: "0x00BBGGRR".
  static mfc::CString FormatColor(gdi::COLORREF value);
  // A "value" attribute as loading reads it.
  static gdi::COLORREF ParseColor(const char* text);

 private:
  const ColorEntry* Find(const char* name) const;

  mfc::CString config_name_;
  std::vector<ColorEntry> entries_;
  // Each name's first entry; the views point into entries_, built once a
  // load has filled it.
  std::unordered_map<std::string_view, size_t> first_;
  gdi::COLORREF default_color_ = 0xFFFFFFFF;
};

}  // namespace qor_skin
