/*
 * Fills one style's tables from its two files; each table gets its configuration key first,
 * because the files are resolved under that key.
 */
#include "skin/style/style_data.h"

namespace qor_skin {

StyleData::StyleData() = default;
StyleData::~StyleData() = default;

bool StyleData::Load(const StyleInfo& info) {
  colors.SetConfigKeyName(info.config_name);
  fonts.SetConfigKeyName(info.config_name);
  images.SetConfigKeyName(info.config_name);
  if (!colors.Load(info.colorfont_file)) return false;
  if (!fonts.Load(info.colorfont_file)) return false;
  if (!images.loadImageConfig(info.image_file)) return false;
  name = info.name;
  return true;
}

}  // namespace qor_skin
