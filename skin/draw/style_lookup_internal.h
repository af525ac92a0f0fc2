// Short forms of the current style's lookups for the drawing routines.
#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/gdi_object.h"
#include "skin/style/qor_style_mgr.h"

namespace qor_skin {

inline gdi::COLORREF StyleColor(const char* name) { return QorStyleMgr::GetInstance()->GetColor(name); }
inline const mfc::CFont* StyleFont(const char* name) { return QorStyleMgr::GetInstance()->GetFont(name); }
inline const mfc::CBitmap* StyleBitmap(const char* name) {
  return QorStyleMgr::GetInstance()->GetBitmap(name);
}

// Selects a style's object into the DC; gives the handle it replaced.
inline gdi::HGDIOBJ SelectStyleObject(mfc::CDC* dc, const mfc::CGdiObject* object) {
  return dc->SelectObject(object->GetSafeHandle());
}

}  // namespace qor_skin
