// Fonts and their glyph caches are shared by DCs of several threads: four
// threads draw the same lines with one font object (and its fallback family)
// at once and must draw what one thread alone draws.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "canvas.h"

namespace {

using namespace gditest;

Rows DrawLines(HFONT font) {
  Canvas c(200, 40);
  HGDIOBJ old = SelectObject(c.dc(), font);
  SetBkMode(c.dc(), TRANSPARENT);
  // Characters of both families, so that the fallback is asked too.
  const char16_t* lines[] = {u"浦发银行 Quick 0123", u"刏ɑ成交量 brown", u"涨停跌停 fox"};
  for (int i = 0; i < 3; ++i) {
    int n = static_cast<int>(std::char_traits<char16_t>::length(lines[i]));
    TextOutW(c.dc(), 2, 2 + 12 * i, lines[i], n);
  }
  SelectObject(c.dc(), old);
  return c.Picture();
}

TEST(TextThreadsTest, SharedFontsDrawTheSameOnEveryThread) {
  for (const char* face : {"宋体", "微软雅黑"}) {
    HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, face);
    std::vector<Rows> pictures(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        for (int round = 0; round < 20; ++round) pictures[t] = DrawLines(font);
      });
    }
    for (std::thread& t : threads) t.join();
    Rows alone = DrawLines(font);
    for (const Rows& p : pictures) EXPECT_EQ(p, alone) << face;
    DeleteObject(font);
  }
}

}  // namespace
