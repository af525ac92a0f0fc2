// QorStyleMgr: the process-wide source of the look of every control and
// view. InitStyleMgr reads the style list and loads its default style;
// LoadStyle switches to another listed style in place; the lookups answer
// the current style's colours, fonts, bitmaps and image lists by name.
//
// Without style data GetColor gives 0xFFFFFFFF (no colour), the pointer
// lookups null and GetTransparentColor 0; a font the style lacks falls back
// to its "DEFAULT" font. Lookups answer whatever the style data holds, also
// after a failed InitStyleMgr. Pointers handed out belong to the manager and
// die at the next LoadStyle: never keep them across a style switch.
//
// InitStyleMgr after a failed call that made the style data returns 1 with
// that data as it was left (callers count on it to go on painting).
//
// GetInstance may be called from any thread (made once under a lock, freed
// when the library unloads); everything else runs on the UI thread.
#pragma once

#include <memory>

#include "platform/gdi/gdi_types.h"
#include "platform/mfc/gdi_object.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/string.h"
#include "qor_skin_export.h"
#include "skin/style/style_data.h"

namespace qor_base {
template <typename T>
class LazySingleton;
}

namespace qor_skin {

class QOR_SKIN_API QorStyleMgr {
 public:
  static QorStyleMgr* GetInstance();

  // 1 when a style is loaded (or style data exists from an earlier call), else 0.
  int InitStyleMgr();
  // 0 for an empty or unlisted name and for a style that does not load; 1
  // otherwise (before initialisation a listed name loads nothing).
  int LoadStyle(const mfc::CString& name);
  // Runs the style dialog (with this library as the resource module). On
  // OK: every scheme the dialog saved while the user switched is reloaded
  // (out becomes the dialog's scheme), then, when the dialog's scheme was
  // edited, it is reloaded and out names it. 1 when out is not empty and
  // the last load gave 1; 0 otherwise, with out empty after Cancel or an OK
  // that changed nothing.
  int SetQorStyle(mfc::CString& out);

  gdi::COLORREF GetColor(const mfc::CString& name) const;
  const mfc::CFont* GetFont(const mfc::CString& name) const;
  const mfc::CBitmap* GetBitmap(const mfc::CString& name) const;
  const mfc::CImageList* GetImageList(const mfc::CString& name) const;
  gdi::COLORREF GetTransparentColor(const mfc::CString& name) const;

  const mfc::CString& GetCurrentStyle() const { return current_; }
  bool IsInitialised() const { return initialised_ != 0; }

 private:
  template <typename T>
  friend class qor_base::LazySingleton;
  QorStyleMgr();
  ~QorStyleMgr();

  int initialised_ = 0;
  mfc::CString current_;
  std::unique_ptr<StyleData> data_;
};

}  // namespace qor_skin
