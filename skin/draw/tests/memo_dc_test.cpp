// Off-screen surfaces: each way of making one, the size it takes, the
// bitmap it leaves behind, the failures that throw and those that do not,
// and that it never copies itself to its target.
#include "skin/draw/memo_dc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/gdi/bitmaps.h"
#include "platform/mfc/module_state.h"
#include "platform/mfc/resource_exception.h"
#include "platform/testing/scratch_test.h"
#include "platform/win/resource.h"
#include "skin/style/tests/bmp_file.h"

namespace {

using qor_skin::CMemoDC;

// A 24-bit bitmap file of width x height, every pixel blue (RGB(0, 0, 255)).
std::string BmpFile(int width, int height) {
  return skin_test::BmpFile(width, height, 24, [](int, int) -> uint32_t { return 0x000000FF; });
}

// Whether the call throws CResourceException (freed as the catcher must).
template <typename Make>
bool ThrowsResourceException(Make make) {
  try {
    make();
  } catch (mfc::CResourceException* e) {
    e->Delete();
    return true;
  }
  return false;
}

class MemoDCTest : public qor_test::ScratchTest {
 protected:
  MemoDCTest() {
    target_bitmap_.CreateBitmap(8, 8, 1, 32, nullptr);
    target_.CreateCompatibleDC(nullptr);
    target_.SelectObject(&target_bitmap_);
    target_.FillSolidRect(0, 0, 8, 8, gdi::RGB(9, 9, 9));
  }
  ~MemoDCTest() override { mfc::AfxSetResourceHandle(nullptr); }

  mfc::CBitmap target_bitmap_;
  mfc::CDC target_;
  int module_tag_ = 0;
  win::HINSTANCE module_ = &module_tag_;
};

TEST_F(MemoDCTest, ASizedSurfaceIsFilledAndNeverCopiesItself) {
  {
    CMemoDC memo(&target_, 5, 3, gdi::RGB(1, 2, 3));
    EXPECT_EQ(memo.GetSize(), mfc::CSize(5, 3));
    EXPECT_EQ(memo.GetPixel(4, 2), gdi::RGB(1, 2, 3));
    EXPECT_TRUE(memo.IsKindOf(&mfc::CDC::classCDC));
    EXPECT_STREQ(memo.GetRuntimeClass()->m_lpszClassName, "CMemoDC");
    memo.FillSolidRect(0, 0, 5, 3, gdi::RGB(200, 0, 0));
  }
  EXPECT_EQ(target_.GetPixel(0, 0), gdi::RGB(9, 9, 9));  // nothing copied on destruction
  EXPECT_TRUE(ThrowsResourceException([] { CMemoDC memo(nullptr, 5, 3, 0); }));
}

TEST_F(MemoDCTest, ACallersBitmapStaysAliveAndUnselected) {
  mfc::CBitmap mine;
  ASSERT_TRUE(mine.CreateBitmap(6, 4, 1, 32, nullptr));
  {
    CMemoDC memo(&target_, &mine);
    EXPECT_EQ(memo.GetSize(), mfc::CSize(6, 4));
    memo.FillSolidRect(0, 0, 6, 4, gdi::RGB(0, 128, 0));
    EXPECT_EQ(memo.GetCurrentBitmap()->GetSafeHandle(), mine.GetSafeHandle());
  }
  mfc::CDC other;
  ASSERT_TRUE(other.CreateCompatibleDC(nullptr));
  mfc::CBitmap* first = other.SelectObject(&mine);  // free to select: no DC holds it
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(other.GetPixel(5, 3), gdi::RGB(0, 128, 0));
  other.SelectObject(first);
  EXPECT_TRUE(mine.DeleteObject());
}

TEST_F(MemoDCTest, BitmapFiles) {
  Write("a.bmp", BmpFile(7, 2));
  CMemoDC file(&target_, (dir_ + "/a.bmp").c_str());
  EXPECT_EQ(file.GetSize(), mfc::CSize(7, 2));
  EXPECT_EQ(file.GetPixel(6, 1), gdi::RGB(0, 0, 255));
  CMemoDC missing(&target_, (dir_ + "/missing.bmp").c_str());
  EXPECT_EQ(missing.GetSize(), mfc::CSize(0, 0));
  CMemoDC bare(&target_);
  EXPECT_EQ(bare.GetSize(), mfc::CSize(0, 0));
  CMemoDC screen(nullptr, (dir_ + "/a.bmp").c_str());  // compatible with the screen
  EXPECT_EQ(screen.GetSize(), mfc::CSize(7, 2));
}

TEST_F(MemoDCTest, BitmapResources) {
  ASSERT_TRUE(qor_platform::AddResource(module_, win::RT_BITMAP(), win::MAKEINTRESOURCE(140),
                                        BmpFile(3, 5).substr(14)));
  ASSERT_TRUE(qor_platform::AddResource(module_, win::RT_BITMAP(), win::MAKEINTRESOURCE(141),
                                        BmpFile(2, 2).substr(14)));
  // Through MFC's search: the resource module first.
  EXPECT_TRUE(ThrowsResourceException([this] { CMemoDC memo(&target_, 140u); }));
  mfc::AfxSetResourceHandle(module_);
  {
    CMemoDC memo(&target_, 140u);
    EXPECT_EQ(memo.GetSize(), mfc::CSize(3, 5));
    memo.LoadBmp(141u);  // the owned bitmap is replaced
    EXPECT_EQ(memo.GetSize(), mfc::CSize(2, 2));
    EXPECT_TRUE(ThrowsResourceException([&memo] { memo.LoadBmp(999u); }));
  }
  EXPECT_TRUE(ThrowsResourceException([this] { CMemoDC memo(&target_, 999u); }));

  // A module named directly: failures say nothing.
  CMemoDC direct(&target_, module_, 140u);
  EXPECT_EQ(direct.GetSize(), mfc::CSize(3, 5));
  CMemoDC none(&target_, nullptr, 140u);
  EXPECT_EQ(none.GetSize(), mfc::CSize(0, 0));
  EXPECT_EQ(none.LoadBmp(module_, 999u), 0);
  EXPECT_EQ(none.LoadBmp(nullptr, 140u), 0);
  EXPECT_EQ(none.LoadBmp(module_, 141u), 1);
  EXPECT_EQ(none.GetSize(), mfc::CSize(2, 2));
}

TEST_F(MemoDCTest, TextCallsDrawIntoTheMemoryDC) {
  CMemoDC memo(&target_, 40, 20, gdi::RGB(255, 255, 255));
  mfc::CDC* as_dc = &memo;
  as_dc->SetBkMode(gdi::TRANSPARENT);
  ASSERT_TRUE(as_dc->TextOut(0, 0, "W", 1));
  bool inked = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) inked |= memo.GetPixel(x, y) != gdi::RGB(255, 255, 255);
  EXPECT_TRUE(inked);
  EXPECT_TRUE(as_dc->PtVisible(1, 1));
  win::RECT r{0, 0, 40, 20};
  EXPECT_GT(as_dc->DrawText("W", 1, &r, 0), 0);
}

}  // namespace
