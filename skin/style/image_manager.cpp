/*
 * Loads a style's named bitmaps and image lists from an XML file and answers lookups by name.
 * loadImageConfig empties the map and passes the root's elements to LoadList or LoadSingle, which
 * put what loads into entries_ through Enter. A list's entry owns the image list; the entries cut
 * from it hold a bitmap of their own and a plain pointer to that list. Clear drops them all
 * together, so the pointer is not left behind in use.
 */
#include "skin/style/image_manager.h"

#include <tinyxml.h>

#include "base/config/cfg_path.h"
#include "base/fs/path.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/load_image.h"
#include "platform/gdi/window_surface.h"
#include "skin/style/style_numbers_internal.h"
#include "skin/style/style_xml_internal.h"

namespace {

using qor_skin::AttributeText;
using qor_skin::ElementIs;

// The module folder without its trailing separators, and one '\'.
mfc::CString BaseFolder() {
  std::string folder = qor_base::GPath::GetModuleFolder().string();
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return mfc::CString(folder + "\\");
}

std::unique_ptr<mfc::CBitmap> LoadBitmapFile(const mfc::CString& path) {
  gdi::HGDIOBJ handle = gdi::LoadImage(nullptr, path, gdi::IMAGE_BITMAP, 0, 0, gdi::LR_LOADFROMFILE);
  if (!handle) return nullptr;
  auto bitmap = std::make_unique<mfc::CBitmap>();
  bitmap->Attach(handle);
  return bitmap;
}

// A screen-compatible bitmap of one image of the list, on white.
std::unique_ptr<mfc::CBitmap> CutImage(const mfc::CImageList& list, int index, int cx, int cy) {
  // The screen's DC sets the colour format: a bitmap made compatible with a new memory DC would be
  // monochrome.
  gdi::HDC screen = gdi::GetDC(nullptr);
  auto bitmap = std::make_unique<mfc::CBitmap>();
  bitmap->Attach(gdi::CreateCompatibleBitmap(screen, cx, cy));
  gdi::ReleaseDC(nullptr, screen);
  if (!bitmap->GetSafeHandle()) return nullptr;
  gdi::HDC dc = gdi::CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  gdi::HGDIOBJ previous = gdi::SelectObject(dc, *bitmap);
  // A new bitmap's pixels are undefined, so it is whitened before the image is drawn.
  gdi::PatBlt(dc, 0, 0, cx, cy, gdi::WHITENESS);
  gdi::ImageList_Draw(list, index, dc, 0, 0, gdi::ILD_NORMAL);
  // The old bitmap goes back first, so that ours is free of the DC before that is deleted and can
  // be selected elsewhere.
  gdi::SelectObject(dc, previous);
  gdi::DeleteDC(dc);
  return bitmap;
}

}  // namespace

ImageManager::ImageManager() = default;
ImageManager::~ImageManager() = default;

gdi::COLORREF ImageManager::GetColorFromString(const mfc::CString& text) {
  int parts[3] = {0, 0, 0};
  const char* p = text;
  // Non-digits are skipped, then a number is read and stepped over: "255,0,255" gives magenta,
  // "12" gives (12, 0, 0), and 300 is cut to 300 - 256 = 44 by the byte casts.
  for (int& part : parts) {
    while (*p && (*p < '0' || *p > '9')) ++p;
    if (!*p) break;
    part = qor_skin::ReadStyleDecimal(p);
    while (*p >= '0' && *p <= '9') ++p;
  }
  return gdi::RGB(static_cast<gdi::BYTE>(parts[0]), static_cast<gdi::BYTE>(parts[1]),
                  static_cast<gdi::BYTE>(parts[2]));
}

void ImageManager::Clear() { entries_.clear(); }

bool ImageManager::Enter(std::unique_ptr<ImageEntry> entry) {
  std::string key(entry->name.GetString());
  return entries_.emplace(key, std::move(entry)).second;
}

int ImageManager::loadImageConfig(const mfc::CString& file) {
  if (!loaded_file_.IsEmpty() && file == loaded_file_) return 1;
  Clear();
  // Forgotten before the open, so that after a failure the same name is tried again instead of
  // answering 1.
  loaded_file_ = mfc::CString();
  TiXmlDocument doc;
  CCfgPath path(file, config_name_);
  if (!path.OpenTinyXML(doc, TIXML_ENCODING_UNKNOWN)) return 0;
  loaded_file_ = file;
  base_folder_ = BaseFolder();
  TiXmlElement* root = doc.RootElement();
  // A document without a root runs no pass of the loop and still counts as loaded, with no
  // entries.
  for (TiXmlElement* element = root ? root->FirstChildElement() : nullptr; element;
       element = element->NextSiblingElement()) {
    mfc::CString image_path = base_folder_ + AttributeText(element, "file");
    if (ElementIs(element, "imagelist"))
      LoadList(*element, image_path);
    else if (ElementIs(element, "image"))
      LoadSingle(*element, image_path);
  }
  return 1;
}

void ImageManager::LoadSingle(const TiXmlElement& element, const mfc::CString& file) {
  auto entry = std::make_unique<ImageEntry>();
  entry->bitmap = LoadBitmapFile(file);
  if (!entry->bitmap) return;
  entry->name = AttributeText(&element, "name");
  entry->file = file;
  entry->index = ImageEntry::kSingleImage;
  entry->transparent = GetColorFromString(AttributeText(&element, "mask"));
  Enter(std::move(entry));
}

void ImageManager::LoadList(const TiXmlElement& element, const mfc::CString& file) {
  int cx = qor_skin::ReadStyleDecimal(element.Attribute("width"));
  int cy = qor_skin::ReadStyleDecimal(element.Attribute("height"));
  if (cx <= 0 || cy <= 0) return;
  std::unique_ptr<mfc::CBitmap> strip = LoadBitmapFile(file);
  if (!strip) return;
  auto list = std::make_unique<mfc::CImageList>();
  if (!list->Create(cx, cy, gdi::ILC_COLOR, 4, 4)) return;
  // Add cuts the strip every cx pixels, so 64 pixels at width 16 give images 0 to 3, and copies
  // them, so the strip can go at the end.
  list->Add(strip.get(), gdi::COLORREF{0x0000FF});

  auto whole = std::make_unique<ImageEntry>();
  whole->name = AttributeText(&element, "name");
  whole->file = file;
  whole->list = list.get();
  whole->own_list = std::move(list);
  whole->index = ImageEntry::kWholeList;
  whole->transparent = GetColorFromString(AttributeText(&element, "mask"));
  // Both are read before whole is moved away. If Enter refuses the name, the list dies with its
  // entry, so the return must come before the children use shared.
  mfc::CImageList* shared = whole->list;
  gdi::COLORREF list_mask = whole->transparent;
  if (!Enter(std::move(whole))) return;

  // Counts all child elements, also the skipped ones: after an image and an element of another
  // name, the next image takes position 2.
  int position = 0;
  for (const TiXmlElement* child = element.FirstChildElement(); child;
       child = child->NextSiblingElement(), ++position) {
    if (!ElementIs(child, "image")) continue;
    auto entry = std::make_unique<ImageEntry>();
    entry->bitmap = CutImage(*shared, position, cx, cy);
    if (!entry->bitmap) continue;
    entry->name = AttributeText(child, "name");
    entry->file = file;
    entry->list = shared;
    entry->index = position;
    const char* mask = AttributeText(child, "mask");
    // An empty mask takes the list's; "0,0,0" is a mask of its own, black.
    entry->transparent = *mask ? GetColorFromString(mask) : list_mask;
    Enter(std::move(entry));
  }
}

const mfc::CBitmap* ImageManager::getBitmap(const mfc::CString& name) const {
  auto it = entries_.find(name.GetString());
  return it == entries_.end() ? nullptr : it->second->bitmap.get();
}

const mfc::CImageList* ImageManager::getImageList(const mfc::CString& name) const {
  auto it = entries_.find(name.GetString());
  if (it == entries_.end() || it->second->index != ImageEntry::kWholeList) return nullptr;
  return it->second->list;
}

gdi::COLORREF ImageManager::getTransparentColor(const mfc::CString& name) const {
  auto it = entries_.find(name.GetString());
  // The 0 for a missing name cannot be told from a black mask.
  return it == entries_.end() ? 0 : it->second->transparent;
}
