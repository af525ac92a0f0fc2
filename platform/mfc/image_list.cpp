/*
 * Holds one image list handle and forwards adding and drawing to the gdi functions. A list enters
 * through Create or Attach, which both refuse while one is held, so a handle is not overwritten
 * and lost. It leaves through Detach, which DeleteImageList and hence the destructor also use.
 */
#include "platform/mfc/image_list.h"

namespace mfc {

QOR_IMPLEMENT_DYNCREATE(CImageList, CObject)

CImageList::~CImageList() { DeleteImageList(); }

win::BOOL CImageList::Create(int cx, int cy, win::UINT flags, int initial, int grow) {
  if (m_hImageList) return win::FALSE;
  m_hImageList = gdi::ImageList_Create(cx, cy, flags, initial, grow);
  return m_hImageList ? win::TRUE : win::FALSE;
}

win::BOOL CImageList::Attach(gdi::HIMAGELIST list) {
  if (m_hImageList || !list) return win::FALSE;
  m_hImageList = list;
  return win::TRUE;
}

gdi::HIMAGELIST CImageList::Detach() {
  gdi::HIMAGELIST list = m_hImageList;
  m_hImageList = nullptr;
  return list;
}

win::BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return win::FALSE;
  // Detach clears the member before the list is destroyed, so the destructor's later call finds
  // null and does not destroy it twice.
  return gdi::ImageList_Destroy(Detach());
}

int CImageList::Add(CBitmap* image, CBitmap* mask) {
  return gdi::ImageList_Add(m_hImageList, image ? static_cast<gdi::HBITMAP>(*image) : nullptr,
                            mask ? static_cast<gdi::HBITMAP>(*mask) : nullptr);
}

int CImageList::Add(CBitmap* image, gdi::COLORREF mask) {
  return gdi::ImageList_AddMasked(m_hImageList, image ? static_cast<gdi::HBITMAP>(*image) : nullptr,
                                  mask);
}

win::BOOL CImageList::Draw(CDC* dc, int image, win::POINT at, win::UINT style) {
  if (!dc) return win::FALSE;
  return gdi::ImageList_Draw(m_hImageList, image, dc->m_hDC, at.x, at.y, style);
}

}  // namespace mfc
