/*
 * Turns the colour elements of a style file into a list in file order and writes changed colours
 * back into the same XML. Load fills entries_ and then builds first_, the name lookup that Find
 * reads. The getters, SetColor and the update of an existing file go through Find, so of several
 * entries with one name the first answers. Save edits an existing file's elements in place and
 * builds a new document when there is no file.
 */
#include "skin/style/color_table.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/config/cfg_path.h"
#include "skin/style/style_numbers_internal.h"
#include "skin/style/style_xml_internal.h"

namespace qor_skin {

namespace {

constexpr char kDefaultColorName[] = "DEFCOLOR";

// Load and Save both trim through here; if one side stopped, a padded name in the file would no
// longer find its entry.
mfc::CString Trimmed(const char* text) {
  mfc::CString s(text);
  s.Trim();
  return s;
}

// No colour has no "0x" form: it is written empty, which reads back as no colour.
mfc::CString ValueText(gdi::COLORREF value) {
  return value == 0xFFFFFFFF ? mfc::CString() : ColorTable::FormatColor(value);
}

// A new "colors" section holding every entry, in table order.
void AppendSection(TiXmlNode* root, const ColorTable& table) {
  TiXmlElement section("colors");
  for (const ColorEntry& entry : table.Entries()) {
    TiXmlElement color("color");
    color.SetAttribute("name", entry.name.GetString());
    color.SetAttribute("value", ValueText(entry.value).GetString());
    color.SetAttribute("des", table.GetDescription(entry.name).GetString());
    section.InsertEndChild(color);
  }
  root->InsertEndChild(section);
}

}  // namespace

ColorTable::ColorTable() = default;
ColorTable::~ColorTable() = default;

mfc::CString ColorTable::FormatColor(gdi::COLORREF value) {
  char text[16];
  // The bytes come out blue, green, red after a fixed 00: RGB(255, 128, 0) is written
  // "0x000080FF". Ten characters and the terminator fit the 16 bytes.
  std::snprintf(text, sizeof text, "0x00%02X%02X%02X", static_cast<unsigned>((value >> 16) & 0xFF),
                static_cast<unsigned>((value >> 8) & 0xFF), static_cast<unsigned>(value & 0xFF));
  return mfc::CString(text);
}

gdi::COLORREF ColorTable::ParseColor(const char* text) {
  if (!text || !*text || (!std::strstr(text, "0x") && !std::strstr(text, "0X"))) return 0xFFFFFFFF;
  // The mask keeps a parsed colour at 0x00FFFFFF or below, so it cannot equal the 0xFFFFFFFF that
  // means no colour.
  return ReadStyleHex(text) & 0x00FFFFFF;
}

bool ColorTable::Load(const char* file) {
  first_.clear();
  entries_.clear();
  TiXmlDocument doc;
  CCfgPath path(file, config_name_);
  if (!path.OpenTinyXML(doc, TIXML_ENCODING_UNKNOWN)) return false;
  TiXmlElement* section = FirstChildNamed(doc.RootElement(), "colors");
  TiXmlElement* color = FirstChildNamed(section, nullptr);
  if (!color || !ElementIs(color, "color")) return true;
  for (; color; color = color->NextSiblingElement("color")) {
    mfc::CString name = Trimmed(AttributeText(color, "name"));
    if (name.IsEmpty()) continue;
    ColorEntry entry;
    entry.name = name;
    entry.value = ParseColor(color->Attribute("value"));
    entry.description = AttributeText(color, "des");
    if (name == kDefaultColorName) default_color_ = entry.value;
    entries_.push_back(std::move(entry));
  }
  // Built after the last push_back, since growing the vector may move the names that the keys
  // view. emplace leaves a key that is there already, so the first of equal names stays.
  for (size_t i = 0; i < entries_.size(); ++i)
    first_.emplace(std::string_view(entries_[i].name.GetString(), entries_[i].name.GetLength()), i);
  return true;
}

bool ColorTable::Save(const char* file) const {
  CCfgPath path(file, config_name_);
  std::string existing;
  TiXmlDocument doc;
  if (!path.GetExistConfigPath(existing)) {
    if (entries_.empty()) return false;
    doc.InsertEndChild(TiXmlDeclaration("1.0", "GB2312", ""));
    TiXmlElement root("globals");
    AppendSection(&root, *this);
    doc.InsertEndChild(root);
    return path.SaveTinyXML(doc);
  }
  if (!path.OpenTinyXML(doc, TIXML_ENCODING_UNKNOWN)) return false;
  TiXmlElement* root = doc.RootElement();
  if (!root) return false;
  TiXmlElement* section = FirstChildNamed(root, "colors");
  if (!section) {
    AppendSection(root, *this);
    return path.SaveTinyXML(doc);
  }
  for (TiXmlElement* color = section->FirstChildElement(); color; color = color->NextSiblingElement()) {
    if (!ElementIs(color, "color")) continue;
    const ColorEntry* entry = Find(Trimmed(AttributeText(color, "name")));
    if (!entry) continue;
    // A text that already reads as the colour stays as it is.
    const char* old_value = AttributeText(color, "value");
    // For example "0xff0000" in the file stays for the colour 0x00FF0000: the texts differ, but
    // the old one parses to the same value.
    mfc::CString value = ValueText(entry->value);
    if (value.CompareNoCase(old_value) != 0 && ParseColor(old_value) != entry->value)
      color->SetAttribute("value", value.GetString());
    const mfc::CString& des = entry->description;
    if (des.CompareNoCase(AttributeText(color, "des")) != 0) color->SetAttribute("des", des.GetString());
  }
  return path.SaveTinyXML(doc);
}

const ColorEntry* ColorTable::Find(const char* name) const {
  auto it = first_.find(name ? std::string_view(name) : std::string_view());
  return it == first_.end() ? nullptr : &entries_[it->second];
}

gdi::COLORREF ColorTable::GetColor(const char* name) const {
  // A found entry answers with its own value, even 0xFFFFFFFF; the default is for missing names.
  const ColorEntry* entry = Find(name);
  return entry ? entry->value : default_color_;
}

mfc::CString ColorTable::GetDescription(const char* name) const {
  const ColorEntry* entry = Find(name);
  return entry ? entry->description : mfc::CString();
}

void ColorTable::SetColor(const char* name, gdi::COLORREF value) {
  // Find gives a const pointer, so its offset in the vector leads to the writable entry. The name
  // is left alone, which keeps the views in first_ good.
  if (const ColorEntry* entry = Find(name))
    entries_[static_cast<size_t>(entry - entries_.data())].value = value;
}

}  // namespace qor_skin
