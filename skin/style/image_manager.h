// ImageManager: the named images of one style, read from its image-list file
// (XML through CCfgPath under the configuration name):
//   <images>
//     <imagelist name="TOOLS" file="skin\tools.bmp" mask="255,0,255" width="16" height="16">
//       <image name="BTN_UP"/> <image name="BTN_DOWN" mask="0,0,0"/>
//     </imagelist>
//     <image name="QOR_DOT" file="skin\dot.bmp" mask="255,0,255"/>
//   </images>
// An "imagelist" is a strip of width x height images held as one image
// list; each "image" child becomes a bitmap of the image at its position
// among the list's child elements. A root-level "image" is a single bitmap.
// Files are bitmap files relative to the module folder (either separator);
// a mask is up to three decimal numbers (red, green, blue) with any
// separators, the colour callers treat as transparent. Names are unique:
// the first wins; lists and images that do not load are left out.
//
// The manager owns every list and bitmap; pointers it gives stay valid until
// a load of another file or its destruction. Not copied. For the UI thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/gdi/gdi_types.h"
#include "platform/mfc/gdi_object.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/string.h"
#include "qor_skin_export.h"

class TiXmlElement;

struct ImageEntry {
  // The index of a whole list's entry and of a single image's.
  static constexpr int kWholeList = -1;
  static constexpr int kSingleImage = -3;

  mfc::CString name;
  mfc::CString file;
  mfc::CImageList* list = nullptr;            // shared by a list's images
  std::unique_ptr<mfc::CImageList> own_list;  // held by the whole list's entry
  std::unique_ptr<mfc::CBitmap> bitmap;
  int index = kSingleImage;
  gdi::COLORREF transparent = 0;
};

class QOR_SKIN_API ImageManager {
 public:
  ImageManager();
  ~ImageManager();
  ImageManager(const ImageManager&) = delete;
  ImageManager& operator=(const ImageManager&) = delete;

  // 1 when the file loads or is the one loaded already (it is not read
  // again), 0 when it cannot be opened or parsed (the manager is then empty).
  int loadImageConfig(const mfc::CString& file);
  // Null for a whole list's name and a missing name.
  const mfc::CBitmap* getBitmap(const mfc::CString& name) const;
  // Null but for a whole list's name.
  const mfc::CImageList* getImageList(const mfc::CString& name) const;
  // 0 for a missing name.
  gdi::COLORREF getTransparentColor(const mfc::CString& name) const;
  void SetConfigKeyName(const char* name) { config_name_ = name; }

  const mfc::CString& GetLoadedFile() const { return loaded_file_; }

 private:
  static gdi::COLORREF GetColorFromString(const mfc::CString& text);

  void Clear();
  // False when the name is taken (the entry is then dropped).
  bool Enter(std::unique_ptr<ImageEntry> entry);
  void LoadList(const TiXmlElement& element, const mfc::CString& file);
  void LoadSingle(const TiXmlElement& element, const mfc::CString& file);

  std::map<std::string, std::unique_ptr<ImageEntry>> entries_;
  mfc::CString loaded_file_;
  mfc::CString base_folder_;
  mfc::CString config_name_;
};
