// A memory DC over a fresh bitmap, and its pixels as rows of letters, for
// the drawing tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qor_platform.h"

namespace gditest {

using namespace gdi;

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0),
                   kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

class Canvas {
 public:
  Canvas(int width, int height, bool mono = false, COLORREF fill = kWhite)
      : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = mono ? CreateBitmap(width, height, 1, 1, nullptr)
                   : CreateCompatibleBitmap(Screen(), width, height);
    old_ = SelectObject(dc_, bitmap_);
    Fill(fill);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }

  void Fill(COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    RECT r{0, 0, width_, height_};
    FillRect(dc_, &r, b);
    DeleteObject(b);
  }
  // One letter a pixel, read from the bitmap whatever the clip: . white,
  // # black, r g b the pure colours, ? others.
  std::vector<std::string> Picture() const {
    gdi::Bitmap px(0, 0);
    qor_platform::CopyBitmapPixels(bitmap_, &px);
    std::vector<std::string> rows;
    for (int y = 0; y < height_; ++y) {
      std::string row;
      for (int x = 0; x < width_; ++x) row += Letter(PixelToColorRef(px.GetPixel(x, y)));
      rows.push_back(row);
    }
    return rows;
  }
  static char Letter(COLORREF c) {
    switch (c) {
      case kWhite: return '.';
      case kBlack: return '#';
      case kRed: return 'r';
      case kGreen: return 'g';
      case kBlue: return 'b';
      default: return '?';
    }
  }
  // A screen DC that lives for the process, for compatible bitmaps.
  static HDC Screen() {
    static HDC screen = GetDC(nullptr);
    return screen;
  }

 private:
  int width_;
  int height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// Selects an object for a scope and deletes it afterwards.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(SelectObject(dc, object)) {}
  ~Selected() {
    SelectObject(dc_, old_);
    DeleteObject(object_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_;
  HGDIOBJ old_;
};

using Rows = std::vector<std::string>;

}  // namespace gditest
