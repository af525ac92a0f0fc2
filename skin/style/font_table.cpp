/*
 * Keeps a style's fonts in a sorted map that owns them, with a hash index for lookups by name.
 * Insert and Erase change the two together, because the index holds views of the map's keys and
 * pointers to its entries; Load and ReplaceFont add fonts through Insert. Load turns an element
 * into a LOGFONT and then a CFont, and Save takes the LOGFONT back from the CFont to write the
 * section anew.
 */
#include "skin/style/font_table.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/config/cfg_path.h"
#include "platform/text/dbcs.h"
#include "skin/style/style_numbers_internal.h"
#include "skin/style/style_xml_internal.h"

namespace qor_skin {

namespace {

constexpr char kDefaultFace[] = "宋体";

gdi::LOGFONT DefaultLogFont() {
  gdi::LOGFONT font{};
  font.lfHeight = -16;
  font.lfWeight = 400;
  std::strcpy(font.lfFaceName, kDefaultFace);
  return font;
}

// A missing attribute leaves out as it was, which is how the defaults set beforehand survive.
void ReadNumber(const TiXmlElement& element, const char* name, gdi::LONG& out) {
  if (const char* text = element.Attribute(name)) out = ReadStyleDecimal(text);
}

// With the low 8 bits kept, 134 stays 134, 256 becomes 0 and -1 becomes 255.
void ReadByte(const TiXmlElement& element, const char* name, gdi::BYTE& out) {
  if (const char* text = element.Attribute(name))
    out = static_cast<gdi::BYTE>(ReadStyleDecimal(text) & 0xFF);
}

void SetNumber(TiXmlElement& element, const char* name, long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", value);
  element.SetAttribute(name, text);
}

}  // namespace

FontTable::FontTable() = default;
FontTable::~FontTable() = default;

bool FontTable::Insert(const std::string& name, FontEntry entry) {
  auto [it, inserted] = fonts_.emplace(name, std::move(entry));
  // The key must view it->first, which lives in the map node, not the argument, which may be gone
  // after the call. A taken name leaves both containers as they were.
  if (inserted) index_.emplace(std::string_view(it->first), &it->second);
  return inserted;
}

void FontTable::Erase(const std::string& name) {
  auto it = fonts_.find(name);
  if (it == fonts_.end()) return;
  // The index goes first: its key views the string that erasing the map node destroys.
  index_.erase(std::string_view(it->first));
  fonts_.erase(it);
}

gdi::LOGFONT FontTable::ReadLogFont(const TiXmlElement& element) {
  gdi::LOGFONT font = DefaultLogFont();
  if (const char* face = element.Attribute("facename")) CopyFaceName(face, font.lfFaceName);
  ReadNumber(element, "height", font.lfHeight);
  ReadNumber(element, "width", font.lfWidth);
  ReadNumber(element, "weight", font.lfWeight);
  // The attribute is spelled "itatic" here and in Save; changing one alone would lose the italic
  // flag between save and load.
  ReadByte(element, "itatic", font.lfItalic);
  ReadByte(element, "underline", font.lfUnderline);
  ReadByte(element, "quality", font.lfQuality);
  ReadByte(element, "charset", font.lfCharSet);
  ReadByte(element, "outprecision", font.lfOutPrecision);
  ReadByte(element, "pitchandfamily", font.lfPitchAndFamily);
  return font;
}

bool FontTable::Load(const char* file) {
  TiXmlDocument doc;
  CCfgPath path(file, config_name_);
  if (!path.OpenTinyXML(doc, TIXML_ENCODING_UNKNOWN)) return false;
  index_.clear();
  fonts_.clear();
  path_ = file;
  TiXmlElement* section = FirstChildNamed(doc.RootElement(), "fonts");
  if (!section) return false;
  for (TiXmlElement* element = section->FirstChildElement(); element;
       element = element->NextSiblingElement()) {
    const char* name = element->Attribute("qorfontname");
    // The name is checked before a font is made. As a name is taken only at Insert, an element
    // whose font cannot be created leaves it free for a later one.
    if (!element->FirstAttribute() || !name || !*name || fonts_.count(std::string_view(name))) continue;
    gdi::LOGFONT logfont = ReadLogFont(*element);
    auto font = std::make_unique<mfc::CFont>();
    if (!font->CreateFontIndirect(&logfont)) continue;
    FontEntry entry;
    entry.font = std::move(font);
    entry.description = AttributeText(element, "des");
    Insert(name, std::move(entry));
  }
  return true;
}

bool FontTable::Save(const char* file) const {
  TiXmlDocument doc;
  CCfgPath path(file, config_name_);
  if (!path.OpenTinyXML(doc, TIXML_ENCODING_UNKNOWN)) return false;
  TiXmlElement* section = FirstChildNamed(doc.RootElement(), "fonts");
  if (!section) return false;
  // Everything under the section goes, also elements that Load passed over; a font whose LOGFONT
  // cannot be read is left out below.
  section->Clear();
  for (const auto& [name, entry] : fonts_) {
    gdi::LOGFONT lf{};
    if (!entry.font->GetLogFont(&lf)) continue;
    TiXmlElement font("font");
    font.SetAttribute("qorfontname", name.c_str());
    font.SetAttribute("facename", lf.lfFaceName);
    SetNumber(font, "height", lf.lfHeight);
    SetNumber(font, "width", lf.lfWidth);
    SetNumber(font, "weight", lf.lfWeight);
    SetNumber(font, "itatic", lf.lfItalic);
    SetNumber(font, "underline", lf.lfUnderline);
    SetNumber(font, "quality", lf.lfQuality);
    SetNumber(font, "charset", lf.lfCharSet);
    SetNumber(font, "outprecision", lf.lfOutPrecision);
    SetNumber(font, "pitchandfamily", lf.lfPitchAndFamily);
    font.SetAttribute("des", entry.description.GetString());
    section->InsertEndChild(font);
  }
  return path.SaveTinyXML(doc);
}

mfc::CFont* FontTable::GetFont(const char* name) const {
  auto it = index_.find(std::string_view(name ? name : ""));
  return it == index_.end() ? nullptr : it->second->font.get();
}

mfc::CString FontTable::GetDescription(const char* name) const {
  auto it = index_.find(std::string_view(name ? name : ""));
  return it == index_.end() ? mfc::CString() : it->second->description;
}

std::vector<mfc::CString> FontTable::GetNames() const {
  std::vector<mfc::CString> names;
  for (const auto& item : fonts_) names.emplace_back(item.first);
  return names;
}

bool FontTable::ReplaceFont(const char* name, const mfc::CFont* font, const char* description) {
  if (!name || !font) return false;
  // Copied out before Erase destroys the entry, so an empty or null description can fall back to
  // it; for a new name it is empty.
  mfc::CString kept = GetDescription(name);
  Erase(name);
  gdi::LOGFONT lf{};
  if (!font->GetLogFont(&lf)) return false;
  // A new CFont made from the LOGFONT gives the table a font of its own, independent of the
  // caller's.
  auto copy = std::make_unique<mfc::CFont>();
  if (!copy->CreateFontIndirect(&lf)) return false;
  FontEntry entry;
  entry.font = std::move(copy);
  entry.description = description && *description ? mfc::CString(description) : kept;
  return Insert(name, std::move(entry));
}

}  // namespace qor_skin
