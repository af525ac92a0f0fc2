// A style to draw with in the drawing tests: a runtime tree of the test's
// own (style_tree.h) listing styles that differ only in their background,
// with the test face "Qor Test" (every character a box: 6 x 12 pixels at
// height -12) and small bitmap strips made here: "QOR_MARK" (monochrome,
// kinds 2 and 3 hold a mark), the icon strips (monochrome masks, a colour
// strip) and a 16 x 17 icon. DrawSurface is a 32-bit surface whose drawing
// calls go to a call log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gdi/call_log.h"
#include "skin/draw/memo_dc.h"
#include "skin/style/qor_style_mgr.h"
#include "skin/style/tests/bmp_file.h"
#include "skin/style/tests/style_tree.h"

namespace draw_test {

using skin_test::BmpFile;

// The mark of kinds 2 and 3 in the 12 x 12 cells: a 4 x 4 square at (4, 4).
inline bool InMark(int i, int j) { return i >= 4 && i < 8 && j >= 4 && j < 8; }

class DrawStyle : public StyleTree {
 protected:
  DrawStyle() {
    Write("cfg/system/qor_skin/style.xml", R"(<styles>
  <style name="LIGHT" default="1"><colorfont file="light.xml"/><img file="images.xml"/></style>
  <style name="DARK64"><colorfont file="dark64.xml"/><img file="images.xml"/></style>
  <style name="DARK65"><colorfont file="dark65.xml"/><img file="images.xml"/></style>
  <style name="GREY65"><colorfont file="grey65.xml"/><img file="images.xml"/></style>
</styles>)");
    WriteColors("light.xml", "0x00FFFFFF");
    WriteColors("dark64.xml", "0x00404040");
    WriteColors("dark65.xml", "0x00404041");
    WriteColors("grey65.xml", "0x00414141");
    Write("cfg/system/qor_skin/images.xml", R"(<images>
  <image name="QOR_MARK" file="img\mark.bmp"/>
  <image name="IDB_ICONS" file="img\icons.bmp"/>
  <image name="IDB_ICONREV" file="img\iconrev.bmp"/>
  <image name="IDB_ICONREVBLACK" file="img\iconrevblack.bmp"/>
  <image name="IDB_IMAGES" file="img\check.bmp" mask="255,0,255"/>
  <image name="CHECK" file="img\check.bmp" mask="255,0,255"/>
</images>)");
    // Kinds 0..3: mask cells black on the mark, shape cells white on it.
    Write("img/mark.bmp", BmpFile(96, 12, 1, [](int x, int y) -> uint32_t {
            const int kind = x / 24, i = x % 12;
            const bool mark = (kind == 2 || kind == 3) && InMark(i, y);
            return x % 24 < 12 ? !mark : mark;
          }));
    // Icons: a green 19 x 19 square in every 23-pixel cell, 2 pixels in.
    auto in_icon = [](int x, int y) { return x % 23 >= 2 && x % 23 < 21 && y >= 2 && y < 21; };
    Write("img/icons.bmp", BmpFile(23 * 28, 23, 24, [&](int x, int y) -> uint32_t {
            return in_icon(x, y) ? 0x0000C000 : 0x00FFFFFF;
          }));
    Write("img/iconrev.bmp",
          BmpFile(23 * 28, 23, 1, [&](int x, int y) -> uint32_t { return !in_icon(x, y); }));
    Write("img/iconrevblack.bmp",
          BmpFile(23 * 28, 23, 1, [&](int x, int y) -> uint32_t { return !in_icon(x, y); }));
    // A 16 x 17 check: blue, magenta (transparent) around a 2-pixel border.
    Write("img/check.bmp", BmpFile(16, 17, 24, [](int x, int y) -> uint32_t {
            return x < 2 || y < 2 || x >= 14 || y >= 15 ? 0x00FF00FF : 0x000000FF;
          }));
    EXPECT_EQ(mgr_->InitStyleMgr(), 1);
  }

  void WriteColors(const std::string& name, const std::string& background) {
    Write("cfg/system/qor_skin/" + name, R"(<globals><colors>
  <color name="BACKGROUND" value=")" + background +
                                             R"("/>
  <color name="PLUG_SELCOLOR" value="0x0000FF00"/>
  <color name="PLUG_BGCOLOR" value="0x00202020"/>
  <color name="PLUG_FRAME" value="0x00808080"/>
  <color name="PLUG_TITLE_BGCOLOR" value="0x00400000"/>
  <color name="PLUG_TITLE_TEXT" value="0x0000FFFF"/>
  <color name="UPTEXT" value="0x000000FF"/>
  <color name="AXIS" value="0x00FF0000"/>
  <color name="DEFCOLOR" value="0x00C0C0C0"/>
</colors><fonts>
  <font qorfontname="PLUG_TITLE" facename="Qor Test" height="-12"/>
  <font qorfontname="SMALL" facename="Qor Test" height="-12"/>
  <font qorfontname="BIG" facename="Qor Test" height="-20"/>
  <font qorfontname="DEFAULT" facename="Qor Test" height="-12"/>
</fonts></globals>)");
  }

  qor_skin::QorStyleMgr* mgr_ = qor_skin::QorStyleMgr::GetInstance();
};

// A white 32-bit surface in the test face whose calls are logged.
struct DrawSurface {
  DrawSurface(int cx, int cy) {
    bitmap.CreateBitmap(8, 8, 1, 32, nullptr);
    target.CreateCompatibleDC(nullptr);
    target.SelectObject(&bitmap);
    dc = std::make_unique<qor_skin::CMemoDC>(&target, cx, cy, 0x00FFFFFF);
    font.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, "Qor Test");
    dc->SelectObject(&font);
    qor_platform::SetDcCallLog(dc->m_hDC, log);
  }
  ~DrawSurface() { qor_platform::SetDcCallLog(dc->m_hDC, nullptr); }
  std::string Log() const { return log->Text(); }

  mfc::CBitmap bitmap;
  mfc::CDC target;
  mfc::CFont font;
  std::unique_ptr<qor_skin::CMemoDC> dc;
  std::shared_ptr<qor_platform::CallLog> log = std::make_shared<qor_platform::CallLog>();
};

}  // namespace draw_test
