// Our TextOut, GetTextMetrics and extents against FreeType itself: the
// reference is drawn by Python's FreeType binding (freetype_reference.py)
// from FreeType's own glyph bitmaps and advances, with the same load flags,
// and must match pixel for pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "canvas.h"

namespace {

using namespace gditest;

constexpr char kScript[] = QOR_SOURCE_DIR "/platform/gdi/tests/freetype_reference.py";
constexpr int kWidth = 420, kHeight = 40, kX = 6, kY = 5;

struct Reference {
  std::map<std::string, int> metrics;
  Rows rows;
};

std::string Hex(const std::string& utf8) {
  std::string hex;
  char b[3];
  for (unsigned char c : utf8) {
    std::snprintf(b, sizeof b, "%02x", c);
    hex += b;
  }
  return hex;
}

// Runs the script and reads its JSON line of integers and its canvas.
Reference Draw(const std::string& family, const std::string& fallback, int em, const std::string& utf8) {
  std::string command = std::string("/usr/bin/python3 ") + kScript + " '" + family + "' '" + fallback +
                        "' " + std::to_string(em) + " " + Hex(utf8) + " " + std::to_string(kWidth) + " " +
                        std::to_string(kHeight) + " " + std::to_string(kX) + " " + std::to_string(kY);
  Reference ref;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return ref;
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  std::istringstream lines(out);
  std::string json;
  std::getline(lines, json);
  for (size_t i = 0; (i = json.find('"', i)) != std::string::npos;) {
    size_t end = json.find('"', i + 1);
    std::string key = json.substr(i + 1, end - i - 1);
    ref.metrics[key] = std::atoi(json.c_str() + json.find(':', end) + 1);
    i = json.find_first_of(",}", end);
  }
  for (std::string row; std::getline(lines, row);) ref.rows.push_back(row);
  return ref;
}

HFONT Font(const char* face, int height) {
  return CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, DEFAULT_QUALITY, 0, face);
}

// Black text drawn by us, one letter a pixel: '#' for text, '.' for white.
Rows Ours(HFONT font, const std::u16string& text, bool gbk) {
  Canvas c(kWidth, kHeight);
  Selected f(c.dc(), font);
  SetBkMode(c.dc(), TRANSPARENT);
  if (gbk) {
    std::string bytes = qor_platform::Utf16ToGbk(text);
    EXPECT_TRUE(TextOut(c.dc(), kX, kY, bytes.data(), static_cast<int>(bytes.size())));
  } else {
    EXPECT_TRUE(TextOutW(c.dc(), kX, kY, text.data(), static_cast<int>(text.size())));
  }
  return c.Picture();
}

struct Case {
  const char* face;  // GBK, as a LOGFONT names it
  const char* family;
  const char* fallback;
};

// 宋体 and one other face, each through the family the face table gives it.
const Case kFaces[] = {
    {"宋体", "AR PL UMing CN", "WenQuanYi Micro Hei"},
    {"微软雅黑", "WenQuanYi Micro Hei", "AR PL UMing CN"},
};
// Two sizes with AR PL UMing's bitmap strikes, one drawn from outlines.
const int kEms[] = {12, 16, 21};
const char16_t* const kLines[] = {
    u"Quick brown fox: 0123456789.45%",
    u"浦发银行涨停，成交量放大 600000 刏ɑ",
};

TEST(TextReferenceTest, TextOutMatchesFreeTypePixelForPixel) {
  for (const Case& face : kFaces) {
    for (int em : kEms) {
      for (const char16_t* line : kLines) {
        std::u16string text(line);
        SCOPED_TRACE(std::string(face.family) + " " + std::to_string(em) + " " +
                     qor_platform::Utf16ToUtf8(text));
        Reference ref = Draw(face.family, face.fallback, em, qor_platform::Utf16ToUtf8(text));
        ASSERT_EQ(ref.rows.size(), static_cast<size_t>(kHeight));
        HFONT font = Font(face.face, -em);
        Rows gbk = Ours(font, text, true);
        EXPECT_EQ(gbk, ref.rows);
        // The UTF-16 form draws the same.
        EXPECT_EQ(Ours(Font(face.face, -em), text, false), gbk);
      }
    }
  }
}

TEST(TextReferenceTest, MetricsAndExtentsAgreeWithTheFace) {
  for (const Case& face : kFaces) {
    for (int em : kEms) {
      SCOPED_TRACE(std::string(face.family) + " " + std::to_string(em));
      std::u16string text = kLines[1];
      Reference ref = Draw(face.family, face.fallback, em, qor_platform::Utf16ToUtf8(text));
      Canvas c(8, 8);
      Selected f(c.dc(), Font(face.face, -em));
      TEXTMETRIC tm{};
      ASSERT_TRUE(GetTextMetrics(c.dc(), &tm));
      EXPECT_EQ(tm.tmAscent, ref.metrics["ascent"]);
      EXPECT_EQ(tm.tmDescent, ref.metrics["descent"]);
      EXPECT_EQ(tm.tmHeight, ref.metrics["height"]);
      EXPECT_EQ(tm.tmInternalLeading, ref.metrics["internal_leading"]);
      EXPECT_EQ(tm.tmExternalLeading, ref.metrics["external_leading"]);
      EXPECT_EQ(tm.tmAveCharWidth, ref.metrics["ave_char_width"]);
      EXPECT_EQ(tm.tmMaxCharWidth, ref.metrics["max_char_width"]);
      TEXTMETRICW tmw{};
      ASSERT_TRUE(GetTextMetricsW(c.dc(), &tmw));
      EXPECT_EQ(tmw.tmHeight, tm.tmHeight);

      SIZE size{}, size_w{};
      std::string gbk = qor_platform::Utf16ToGbk(text);
      ASSERT_TRUE(GetTextExtentPoint32(c.dc(), gbk.data(), static_cast<int>(gbk.size()), &size));
      ASSERT_TRUE(GetTextExtentPoint32W(c.dc(), text.data(), static_cast<int>(text.size()), &size_w));
      EXPECT_EQ(size.cx, ref.metrics["width"]);
      EXPECT_EQ(size.cy, tm.tmHeight);
      EXPECT_EQ(size_w.cx, size.cx);
      EXPECT_EQ(size_w.cy, size.cy);
    }
  }
}

// A positive height is the cell: ascent plus descent, exactly.
TEST(TextReferenceTest, PositiveHeightIsTheCellHeight) {
  for (const Case& face : kFaces) {
    for (int cell : {13, 16, 24}) {
      Canvas c(8, 8);
      Selected f(c.dc(), Font(face.face, cell));
      TEXTMETRIC tm{};
      ASSERT_TRUE(GetTextMetrics(c.dc(), &tm));
      EXPECT_EQ(tm.tmHeight, cell) << face.family;
      EXPECT_EQ(tm.tmAscent + tm.tmDescent, cell);
    }
  }
}

}  // namespace
