// CDC and the drawing objects: owned handles, the objects a selection gives
// back, output and attribute handles, and MFC's fills.
#include <gtest/gtest.h>

#include <memory>

#include "platform/gdi/call_log.h"
#include "platform/gdi/font_table.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/resource_exception.h"

namespace mfc {
namespace {

// A memory DC over a white 32-bit bitmap.
struct Surface {
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
  Surface(int w, int h) {
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    CDC screen;
    // The screen DC is only borrowed. It has to be detached and released before `screen` goes out
    // of scope, or the CDC would delete a handle that came from GetDC.
    screen.Attach(gdi::GetDC(nullptr));
    // The screen sets the colour format here, because a new memory DC in GDI still holds a one-bit
    // bitmap and would give another of that kind.
    EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&screen, w, h));
    gdi::ReleaseDC(nullptr, screen.Detach());
    old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, w, h, gdi::RGB(255, 255, 255));
  }
  // The members are destroyed after this body, `bitmap` before `dc`, and GDI does not delete a
  // bitmap that is still selected into a DC.
  ~Surface() { dc.SelectObject(old); }
};

TEST(CdcTest, SelectionsGiveBackTheObjectsTheyReplaced) {
  Surface s(20, 20);
  CPen red(gdi::PS_SOLID, 1, gdi::RGB(255, 0, 0));
  CPen* stock = s.dc.SelectObject(&red);
  ASSERT_TRUE(stock);
  // A new DC starts with the stock black pen, so that is what the first selection gives back.
  EXPECT_EQ(stock->m_hObject, gdi::GetStockObject(gdi::BLACK_PEN));
  EXPECT_EQ(stock, CPen::FromHandle(static_cast<gdi::HPEN>(gdi::GetStockObject(gdi::BLACK_PEN))))
      << "one wrapper a handle";
  // Selecting the old one back gives our own object, not a wrapper.
  EXPECT_EQ(s.dc.SelectObject(stock), &red);
  EXPECT_EQ(s.dc.GetCurrentPen()->m_hObject, gdi::GetStockObject(gdi::BLACK_PEN));

  CFont font;
  ASSERT_TRUE(font.CreatePointFont(100, "宋体"));  // 10 points at 96 dots an inch
  gdi::LOGFONT lf{};
  font.GetLogFont(&lf);
  // CreatePointFont counts in tenths of a point, so 100 is 10 points. 10 * 96 / 72 is 13.3, cut to
  // 13, and the minus sign asks for character height rather than cell height.
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_STREQ(lf.lfFaceName, "宋体");
  CFont* old_font = s.dc.SelectObject(&font);
  EXPECT_EQ(s.dc.GetCurrentFont(), &font);
  // The font leaves the DC before its object is destroyed at the end of the test.
  s.dc.SelectObject(old_font);
  EXPECT_TRUE(s.dc.SelectStockObject(gdi::NULL_BRUSH));

  // Objects delete their handles; Detach takes them back.
  gdi::HGDIOBJ kept;
  {
    CBrush brush(gdi::RGB(1, 2, 3));
    // After Detach the CBrush owns nothing, so the handle outlives the block and the test has to
    // delete it itself.
    kept = brush.Detach();
  }
  EXPECT_EQ(gdi::GetObjectType(kept), gdi::OBJ_BRUSH);
  gdi::HGDIOBJ gone;
  {
    CRgn region;
    region.CreateRectRgn(0, 0, 4, 4);
    // This copies the handle without taking it over, so the region's destructor still deletes it
    // and its type reads as 0 afterwards.
    gone = region.m_hObject;
    win::RECT box{};
    EXPECT_EQ(region.GetRgnBox(&box), gdi::SIMPLEREGION);
  }
  EXPECT_EQ(gdi::GetObjectType(gone), 0u);
  gdi::DeleteObject(kept);
  bool thrown = false;
  try {
    // The negative width makes the pen fail. The constructor throws a pointer, so the handler
    // looks at its type first and then frees it with Delete.
    CPen bad(gdi::PS_SOLID, -1, 0);
  } catch (CException* e) {
    thrown = dynamic_cast<CResourceException*>(e) != nullptr;
    e->Delete();
  }
  EXPECT_TRUE(thrown) << "a pen that cannot be made";
}

TEST(CdcTest, FillsAndFrames) {
  Surface s(8, 6);
  // Right and bottom are exclusive: the frame's last column is x = 6 and its last row y = 4. The
  // top right corner at (6, 1) takes the second colour.
  s.dc.Draw3dRect(CRect(1, 1, 7, 5), gdi::RGB(255, 0, 0), gdi::RGB(0, 0, 255));
  auto at = [&](int x, int y) { return s.dc.GetPixel(x, y); };
  EXPECT_EQ(at(1, 1), gdi::RGB(255, 0, 0));  // left and top
  EXPECT_EQ(at(5, 1), gdi::RGB(255, 0, 0));
  EXPECT_EQ(at(6, 1), gdi::RGB(0, 0, 255));  // right
  EXPECT_EQ(at(1, 4), gdi::RGB(0, 0, 255));  // bottom
  EXPECT_EQ(at(3, 3), gdi::RGB(255, 255, 255));
  EXPECT_EQ(at(7, 1), gdi::RGB(255, 255, 255));
  EXPECT_EQ(s.dc.GetBkColor(), gdi::RGB(0, 0, 255)) << "FillSolidRect keeps its colour as the background";
  CBrush green(gdi::RGB(0, 255, 0));
  s.dc.FillRect(CRect(0, 0, 2, 2), &green);
  EXPECT_EQ(at(0, 0), gdi::RGB(0, 255, 0));
}

TEST(CdcTest, MeasuringUsesTheAttributeHandleAndDrawingTheOutputHandle) {
  Surface s(60, 20);
  CFont big, small;
  big.CreateFont(-16, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, qor_platform::kTestFace);
  small.CreateFont(-8, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, qor_platform::kTestFace);
  CDC measure;
  ASSERT_TRUE(measure.CreateCompatibleDC(nullptr));
  CFont* old_measure = measure.SelectObject(&small);
  CFont* old = s.dc.SelectObject(&big);
  // At height 16 the test face is 8 wide for a character, so "ab" measures 16 by 16. The small
  // font halves both numbers.
  EXPECT_EQ(s.dc.GetTextExtent("ab", 2), CSize(16, 16));
  // With the attribute handle another DC, measuring asks that one.
  gdi::HDC own = s.dc.m_hAttribDC;
  // `measure` holds the small font and `s.dc` the big one, so the size that comes back tells which
  // DC was asked.
  s.dc.SetAttribDC(measure.m_hDC);
  EXPECT_EQ(s.dc.GetTextExtent(CString("ab")), CSize(8, 8));
  EXPECT_EQ(s.dc.GetOutputTextExtent("ab", 2), CSize(16, 16));
  // Setters go to both.
  s.dc.SetTextColor(gdi::RGB(1, 2, 3));
  EXPECT_EQ(gdi::GetTextColor(measure.m_hDC), gdi::RGB(1, 2, 3));
  EXPECT_EQ(gdi::GetTextColor(s.dc.m_hDC), gdi::RGB(1, 2, 3));
  // The DC's own handle goes back before `measure` is destroyed, and before the drawing calls
  // below rely on the big font again.
  s.dc.SetAttribDC(own);

  auto log = std::make_shared<qor_platform::CallLog>();
  qor_platform::SetDcCallLog(s.dc.m_hDC, log);
  s.dc.TextOut(0, 0, CString("ab"));
  CRect r(0, 0, 60, 20);
  EXPECT_EQ(s.dc.DrawText(CString("x"), &r, gdi::DT_SINGLELINE), 16);
  // The 'a' is 8 wide, the tab moves on to the default stop at 8 characters, which is 64, and the
  // 'b' ends at 72.
  EXPECT_EQ(s.dc.TabbedTextOut(0, 0, CString("a\tb"), 0, nullptr, 0), CSize(72, 16));
  // The log was attached after the measuring above, so only the three drawing calls are counted.
  EXPECT_EQ(log->Lines().size(), 1u + 2u + 3u);
  s.dc.SelectObject(old);
  measure.SelectObject(old_measure);
  EXPECT_EQ(s.dc.Escape(gdi::QUERYESCSUPPORT, 0, nullptr, nullptr), 0);
  EXPECT_FALSE(s.dc.IsPrinting());
}

TEST(CdcTest, FromHandleFindsTheOwnerElseAWrapper) {
  CDC owner;
  ASSERT_TRUE(owner.CreateCompatibleDC(nullptr));
  EXPECT_EQ(CDC::FromHandle(owner.m_hDC), &owner);
  gdi::HDC loose = gdi::CreateCompatibleDC(nullptr);
  CDC* wrapper = CDC::FromHandle(loose);
  ASSERT_TRUE(wrapper);
  EXPECT_NE(wrapper, &owner);
  // Asking again for the same handle must give the same wrapper.
  EXPECT_EQ(CDC::FromHandle(loose), wrapper);
  EXPECT_EQ(wrapper->m_hAttribDC, loose);
  gdi::DeleteDC(loose);  // the wrapper owns nothing
  EXPECT_EQ(CDC::FromHandle(nullptr), nullptr);
  // Detach also ends the link from handle to object, so the lookup no longer finds `owner`, and
  // the test must delete the DC.
  gdi::HDC dc = owner.Detach();
  EXPECT_NE(CDC::FromHandle(dc), &owner);
  gdi::DeleteDC(dc);
}

TEST(CImageListTest, AddsAndDraws) {
  Surface s(16, 8);
  CBitmap strip;
  ASSERT_TRUE(strip.CreateCompatibleBitmap(&s.dc, 8, 4));
  CDC mem;
  mem.CreateCompatibleDC(&s.dc);
  CBitmap* old = mem.SelectObject(&strip);
  mem.FillSolidRect(0, 0, 4, 4, gdi::RGB(255, 0, 0));
  mem.FillSolidRect(4, 0, 4, 4, gdi::RGB(255, 0, 255));
  // The strip has to leave `mem` before the list reads it, since GDI lets a bitmap be selected
  // into only one DC at a time.
  mem.SelectObject(old);
  CImageList list;
  ASSERT_TRUE(list.Create(4, 4, gdi::ILC_COLOR32 | gdi::ILC_MASK, 2, 2));
  EXPECT_FALSE(list.Create(4, 4, 0, 1, 1));
  // The strip is 8 wide and an image 4, so one call adds two images and returns the index of the
  // first.
  EXPECT_EQ(list.Add(&strip, gdi::RGB(255, 0, 255)), 0);
  EXPECT_EQ(list.GetImageCount(), 2);
  EXPECT_TRUE(list.Draw(&s.dc, 0, CPoint(2, 2), gdi::ILD_NORMAL));
  EXPECT_TRUE(list.Draw(&s.dc, 1, CPoint(8, 2), gdi::ILD_NORMAL));
  EXPECT_EQ(s.dc.GetPixel(2, 2), gdi::RGB(255, 0, 0));
  // The second image is filled with the mask colour alone, so drawing it leaves the white surface
  // as it was.
  EXPECT_EQ(s.dc.GetPixel(8, 2), gdi::RGB(255, 255, 255)) << "the mask colour is left out";
  int cx = 0, cy = 0;
  list.GetIconSize(&cx, &cy);
  EXPECT_EQ(cx, 4);
}

}  // namespace
}  // namespace mfc
