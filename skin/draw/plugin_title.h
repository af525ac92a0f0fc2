// PluginTitle: the one-line title band at the top of a plug-in view, in the
// style's "PLUG_TITLE" font and "PLUG_TITLE_BGCOLOR" / "PLUG_TITLE_TEXT"
// colours. Without that font the band has no height and nothing is drawn.
// The title is UTF-8. UI thread only.
#pragma once

#include <string>

#include "platform/mfc/dc.h"
#include "platform/mfc/geometry.h"
#include "qor_skin_export.h"

namespace qor_skin {

class QOR_SKIN_API PluginTitle {
 public:
  explicit PluginTitle(const char* text = nullptr) { SetTitle(text); }
  PluginTitle(const PluginTitle&) = default;
  PluginTitle& operator=(const PluginTitle&) = default;

  // Null gives an empty title.
  void SetTitle(const char* text) { text_ = text ? text : ""; }
  std::string GetText() const { return text_; }
  // The band's height: the font's tmHeight + 2; 0 for a null DC or no font.
  int GetAreaHeight(mfc::CDC* dc) const;
  // Fills the band at the rectangle's top and centres the title in it.
  void Draw(mfc::CDC* dc, const mfc::CRect& rect) const;

 private:
  std::string text_;
};

}  // namespace qor_skin
