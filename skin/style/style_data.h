// StyleData: one loaded style: its name, colours, fonts and images. The
// style manager owns one, the style dialog another. For the UI thread.
#pragma once

#include "platform/mfc/string.h"
#include "qor_skin_export.h"
#include "skin/style/color_table.h"
#include "skin/style/font_table.h"
#include "skin/style/image_manager.h"
#include "skin/style/style_list.h"

namespace qor_skin {

class QOR_SKIN_API StyleData {
 public:
  StyleData();
  ~StyleData();
  StyleData(const StyleData&) = delete;
  StyleData& operator=(const StyleData&) = delete;

  // Loads the colours, then the fonts (both from the colour-and-font file),
  // then the images; the first part that fails ends the load with false,
  // keeping what the parts before it loaded. On success the data takes the
  // style's name.
  bool Load(const StyleInfo& info);

  mfc::CString name;
  ColorTable colors;
  FontTable fonts;
  ImageManager images;
};

}  // namespace qor_skin
