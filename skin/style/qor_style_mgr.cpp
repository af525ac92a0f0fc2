/*
 * Turns a style name into loaded resources and answers lookups from them. StyleList resolves the
 * name to file paths, StyleData reads those files, and the getters forward to its tables.
 * InitStyleMgr has to run before LoadStyle can switch anything, because it creates the style data.
 * Choices made in the style dialog also go through LoadStyle, so they reload in the same way as a
 * direct switch.
 */
#include "skin/style/qor_style_mgr.h"

#include "base/runtime/lazy_singleton.h"
#include "platform/mfc/module_state.h"
#include "platform/win/message_box.h"
#include "skin/style_dialog/skin_module.h"
#include "skin/style_dialog/style_dlg.h"

namespace qor_skin {

namespace {

qor_base::LazySingleton<QorStyleMgr> g_style_mgr;

constexpr char kDefaultFont[] = "DEFAULT";

}  // namespace

QorStyleMgr::QorStyleMgr() = default;
QorStyleMgr::~QorStyleMgr() = default;

QorStyleMgr* QorStyleMgr::GetInstance() { return g_style_mgr.Get(); }

int QorStyleMgr::InitStyleMgr() {
  if (initialised_) return 1;
  if (data_) {
    initialised_ = 1;
    return 1;
  }
  data_ = std::make_unique<StyleData>();
  StyleList* list = StyleList::GetInstance();
  if (!list->Read()) return 0;
  if (list->DefaultName().IsEmpty()) return 0;
  current_ = list->DefaultName();
  const StyleInfo* info = list->Find(current_);
  if (!info || info->name.IsEmpty()) return 0;
  if (!data_->Load(*info)) return 0;
  initialised_ = 1;
  return 1;
}

int QorStyleMgr::LoadStyle(const mfc::CString& name) {
  if (name.IsEmpty()) return 0;
  const StyleInfo* info = StyleList::GetInstance()->Find(name);
  if (!info) return 0;
  if (initialised_ && data_) {
    // current_ changes only after the load succeeded, so a failed switch still reports the old
    // name.
    if (!data_->Load(*info)) return 0;
    current_ = name;
  }
  return 1;
}

int QorStyleMgr::SetQorStyle(mfc::CString& out) {
  out.Empty();
  CStyleDlg dialog;
  win::HINSTANCE previous = mfc::AfxGetResourceHandle();
  mfc::AfxSetResourceHandle(SkinModule());
  const win::INT_PTR answer = dialog.DoModal();
  // The handle is put back before the answer is looked at, so Cancel restores it as well as OK.
  mfc::AfxSetResourceHandle(previous);
  if (answer != win::IDOK) return 0;
  int loaded = 0;
  for (const mfc::CString& name : dialog.SavedSchemes()) {
    loaded = LoadStyle(name);
    out = dialog.CurrentScheme();
  }
  if (dialog.ColorsChanged() || dialog.FontsChanged()) {
    out = dialog.CurrentScheme();
    loaded = LoadStyle(out);
  }
  return !out.IsEmpty() && loaded == 1 ? 1 : 0;
}

gdi::COLORREF QorStyleMgr::GetColor(const mfc::CString& name) const {
  return data_ ? data_->colors.GetColor(name) : 0xFFFFFFFF;
}

const mfc::CFont* QorStyleMgr::GetFont(const mfc::CString& name) const {
  if (!data_) return nullptr;
  const mfc::CFont* font = data_->fonts.GetFont(name);
  // The result can still be null when the style has neither the asked font nor the default one, so
  // callers have to check it.
  return font ? font : data_->fonts.GetFont(kDefaultFont);
}

const mfc::CBitmap* QorStyleMgr::GetBitmap(const mfc::CString& name) const {
  return data_ ? data_->images.getBitmap(name) : nullptr;
}

const mfc::CImageList* QorStyleMgr::GetImageList(const mfc::CString& name) const {
  return data_ ? data_->images.getImageList(name) : nullptr;
}

gdi::COLORREF QorStyleMgr::GetTransparentColor(const mfc::CString& name) const {
  return data_ ? data_->images.getTransparentColor(name) : 0;
}

}  // namespace qor_skin
