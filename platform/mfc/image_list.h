// CImageList over the image lists of platform/gdi/image_list.h: strips of
// equal images, drawn one at a time. The object owns its list (Create or
// Attach) and destroys it when it goes, unless Detach took it back. For one
// thread at a time.
#pragma once

#include "platform/gdi/image_list.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/gdi_object.h"
#include "platform/mfc/object.h"
#include "qor_platform_export.h"

namespace mfc {

class QOR_PLATFORM_API CImageList : public CObject {
  QOR_DECLARE_DYNCREATE(CImageList)
 public:
  CImageList() = default;
  ~CImageList() override;

  operator gdi::HIMAGELIST() const { return m_hImageList; }  // NOLINT: implicit as in MFC
  gdi::HIMAGELIST GetSafeHandle() const { return m_hImageList; }

  // FALSE when the object holds a list already or it cannot be made.
  win::BOOL Create(int cx, int cy, win::UINT flags, int initial, int grow);
  win::BOOL Attach(gdi::HIMAGELIST list);
  gdi::HIMAGELIST Detach();
  win::BOOL DeleteImageList();

  // The index of the first image added, -1 on failure.
  int Add(CBitmap* image, CBitmap* mask);
  int Add(CBitmap* image, gdi::COLORREF mask);
  int GetImageCount() const { return gdi::ImageList_GetImageCount(m_hImageList); }
  win::BOOL GetIconSize(int* cx, int* cy) const {
    return gdi::ImageList_GetIconSize(m_hImageList, cx, cy);
  }
  win::BOOL Draw(CDC* dc, int image, win::POINT at, win::UINT style);

  gdi::HIMAGELIST m_hImageList = nullptr;
};

}  // namespace mfc
