// Text through the drawing layer.
//
// textout_40_mixed_gbk/<face>: glyphs a second through TextOut of a
// 40-character GBK line of Chinese and Latin with the glyph cache warm,
// against FreeType's own cache (FTC_Manager with its character-map and
// small-bitmap caches, warm) looking each glyph up and painting its bitmap
// onto the same 32-bit pixels ("peer"; it is handed the UTF-16 units, so it
// converts no text), against a plain loop that paints the same glyph bitmaps,
// rendered beforehand, onto those pixels ("floor"), and beside FreeType
// loading and rendering every glyph again (what a glyph cache saves, no
// competitor).
//
// drawtext_wordbreak_2000/qor: lines a second through DrawText with
// DT_WORDBREAK over a 2,000-character paragraph, against our TextOut of the
// same lines already broken, at the same places (what the layout costs, no
// competitor).
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

#include <memory>
#include <string>
#include <vector>

#include "platform/qor_platform.h"

namespace {

// 40 characters: 20 Chinese and 20 Latin.
const char kLine[] = "浦发银行 600000 涨停 Vol 12.5% 成交量放大 Quick 上证指数";

int CharCount(const std::string& gbk) { return static_cast<int>(qor_platform::GbkLength(gbk)); }

struct Face {
  const char* face;    // as a LOGFONT names it
  const char* family;  // what draws it
  int em;
};
const Face kSong{"宋体", "AR PL UMing CN", 16};
const Face kHei{"微软雅黑", "WenQuanYi Micro Hei", 14};

// A memory DC over a white 32-bit bitmap with the face selected.
struct Surface {
  gdi::HDC dc;
  gdi::HBITMAP bitmap;
  gdi::HFONT font;
  Surface(int w, int h, const Face& f) {
    dc = gdi::CreateCompatibleDC(nullptr);
    gdi::Bitmap px(w, h);
    bitmap = qor_platform::CreateBitmapFromPixels(px);
    gdi::SelectObject(dc, bitmap);
    font =
        gdi::CreateFont(-f.em, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, gdi::GB2312_CHARSET, 0, 0, 0, 0, f.face);
    gdi::SelectObject(dc, font);
    gdi::SetBkMode(dc, gdi::TRANSPARENT);
  }
  ~Surface() {
    gdi::DeleteDC(dc);
    gdi::DeleteObject(bitmap);
    gdi::DeleteObject(font);
  }
};

void TextOutQor(benchmark::State& state, const Face* f) {
  Surface s(600, 40, *f);
  std::string line = kLine;
  gdi::TextOut(s.dc, 2, 2, line.data(), static_cast<int>(line.size()));  // warms the cache
  for (auto _ : state) {
    gdi::TextOut(s.dc, 2, 2, line.data(), static_cast<int>(line.size()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * CharCount(line));
}

// The file of an installed family, through fontconfig.
std::pair<std::string, int> FontFile(const char* family) {
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult r;
  FcPattern* m = FcFontMatch(nullptr, p, &r);
  FcChar8* file = nullptr;
  int index = 0;
  FcPatternGetString(m, FC_FILE, 0, &file);
  FcPatternGetInteger(m, FC_INDEX, 0, &index);
  std::pair<std::string, int> out(reinterpret_cast<const char*>(file), index);
  FcPatternDestroy(m);
  FcPatternDestroy(p);
  return out;
}

struct FreeType {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  explicit FreeType(const Face& f) {
    FT_Init_FreeType(&lib);
    auto file = FontFile(f.family);
    FT_New_Face(lib, file.first.c_str(), file.second, &face);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(f.em));
  }
  ~FreeType() {
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
};

std::u16string Units() { return qor_platform::GbkToUtf16(kLine); }

void TextOutFreeTypeUncached(benchmark::State& state, const Face* f) {
  FreeType ft(*f);
  std::u16string units = Units();
  for (auto _ : state) {
    for (char16_t c : units) {
      FT_Load_Char(ft.face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO);
      if (ft.face->glyph->format != FT_GLYPH_FORMAT_BITMAP)
        FT_Render_Glyph(ft.face->glyph, FT_RENDER_MODE_MONO);
      benchmark::DoNotOptimize(ft.face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(units.size()));
  state.SetLabel("check: what a glyph cache saves, no competitor");
}

// FreeType's cache subsystem over the face's file: one face id, its
// character map and its small bitmaps kept by the manager.
struct FreeTypeCache {
  FT_Library lib = nullptr;
  FTC_Manager manager = nullptr;
  FTC_CMapCache cmaps = nullptr;
  FTC_SBitCache sbits = nullptr;
  std::pair<std::string, int> file;
  explicit FreeTypeCache(const Face& f) : file(FontFile(f.family)) {
    FT_Init_FreeType(&lib);
    FTC_Manager_New(lib, 0, 0, 0, &Open, this, &manager);
    FTC_CMapCache_New(manager, &cmaps);
    FTC_SBitCache_New(manager, &sbits);
  }
  ~FreeTypeCache() {
    FTC_Manager_Done(manager);
    FT_Done_FreeType(lib);
  }
  FTC_FaceID id() { return static_cast<FTC_FaceID>(this); }
  static FT_Error Open(FTC_FaceID id, FT_Library lib, FT_Pointer, FT_Face* face) {
    auto* self = static_cast<FreeTypeCache*>(id);
    return FT_New_Face(lib, self->file.first.c_str(), self->file.second, face);
  }
};

// Looks every glyph up in the cache and paints its bitmap, as the floor
// paints the bitmaps it rendered beforehand. The warm-up keeps a reference
// on the cache node of every glyph of the line, as a cache that keeps its
// glyphs does: FreeType drops a node nobody holds at a later lookup.
void TextOutFreeTypeCache(benchmark::State& state, const Face* f) {
  FreeTypeCache ft(*f);
  const std::u16string units = Units();
  FTC_ImageTypeRec type{};
  type.face_id = ft.id();
  type.width = static_cast<FT_UInt>(f->em);
  type.height = static_cast<FT_UInt>(f->em);
  type.flags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO | FT_LOAD_RENDER;
  constexpr int kW = 600, kH = 40;
  std::vector<uint32_t> pixels(static_cast<size_t>(kW) * kH, 0xFFFFFF);
  std::vector<FTC_Node> held;
  for (char16_t c : units) {
    FTC_SBit bits = nullptr;
    FTC_Node node = nullptr;
    if (FTC_SBitCache_Lookup(ft.sbits, &type, FTC_CMapCache_Lookup(ft.cmaps, ft.id(), -1, c), &bits,
                             &node) == 0)
      held.push_back(node);
  }
  auto paint = [&] {
    int pen = 2;
    const int baseline = 2 + f->em;
    for (char16_t c : units) {
      const FT_UInt index = FTC_CMapCache_Lookup(ft.cmaps, ft.id(), -1, c);
      FTC_SBit bits = nullptr;
      if (FTC_SBitCache_Lookup(ft.sbits, &type, index, &bits, nullptr) != 0 || !bits) {
        state.SkipWithError("a glyph is not in the cache");
        return;
      }
      for (int y = 0; y < bits->height; ++y) {
        const int py = baseline - bits->top + y;
        if (py < 0 || py >= kH) continue;
        for (int x = 0; x < bits->width; ++x) {
          const int px = pen + bits->left + x;
          if (px >= 0 && px < kW && ((bits->buffer[y * bits->pitch + (x >> 3)] >> (7 - (x & 7))) & 1))
            pixels[py * kW + px] = 0;
        }
      }
      pen += bits->xadvance;
    }
  };
  for (auto _ : state) {
    paint();
    benchmark::ClobberMemory();
  }
  for (FTC_Node node : held) FTC_Node_Unref(node, ft.manager);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(units.size()));
  state.SetLabel("peer");
}

// The glyphs rendered once, then painted pixel by pixel onto 32-bit rows.
void TextOutFloor(benchmark::State& state, const Face* f) {
  FreeType ft(*f);
  struct Bits {
    int left, top, width, rows, advance;
    std::vector<uint8_t> on;
  };
  std::vector<Bits> glyphs;
  for (char16_t c : Units()) {
    FT_Load_Char(ft.face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO);
    FT_GlyphSlot g = ft.face->glyph;
    if (g->format != FT_GLYPH_FORMAT_BITMAP) FT_Render_Glyph(g, FT_RENDER_MODE_MONO);
    Bits b{g->bitmap_left,
           g->bitmap_top,
           static_cast<int>(g->bitmap.width),
           static_cast<int>(g->bitmap.rows),
           static_cast<int>((g->advance.x + 32) >> 6),
           {}};
    for (int y = 0; y < b.rows; ++y)
      for (int x = 0; x < b.width; ++x)
        b.on.push_back((g->bitmap.buffer[y * g->bitmap.pitch + (x >> 3)] >> (7 - (x & 7))) & 1);
    glyphs.push_back(std::move(b));
  }
  constexpr int kW = 600, kH = 40;
  std::vector<uint32_t> pixels(static_cast<size_t>(kW) * kH, 0xFFFFFF);
  for (auto _ : state) {
    int pen = 2, baseline = 2 + f->em;
    for (const Bits& b : glyphs) {
      for (int y = 0; y < b.rows; ++y) {
        int py = baseline - b.top + y;
        if (py < 0 || py >= kH) continue;
        for (int x = 0; x < b.width; ++x) {
          int px = pen + b.left + x;
          if (px >= 0 && px < kW && b.on[static_cast<size_t>(y) * b.width + x]) pixels[py * kW + px] = 0;
        }
      }
      pen += b.advance;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(glyphs.size()));
  state.SetLabel("floor");
}

// About 2,000 characters: Chinese sentences and Latin words.
std::string Paragraph() {
  const char* pieces[] = {"上证指数收盘上涨，成交量放大。", "The market closed higher on volume ",
                          "深证成指小幅回落 ", "quotes and trades of level two ", "行业板块轮动明显，"};
  std::string text;
  for (int i = 0; CharCount(text) < 2000; ++i) text += pieces[i % 5];
  return text;
}

constexpr int kParagraphWidth = 400, kParagraphHeight = 2000;

void DrawTextQor(benchmark::State& state) {
  Surface s(kParagraphWidth, kParagraphHeight, kHei);
  std::string text = Paragraph();
  gdi::RECT r{0, 0, kParagraphWidth, kParagraphHeight};
  int height = gdi::DrawText(s.dc, text.c_str(), -1, &r, gdi::DT_WORDBREAK);
  for (auto _ : state) {
    gdi::DrawText(s.dc, text.c_str(), -1, &r, gdi::DT_WORDBREAK);
    benchmark::ClobberMemory();
  }
  gdi::TEXTMETRIC tm{};
  gdi::GetTextMetrics(s.dc, &tm);
  state.SetItemsProcessed(state.iterations() * (height / tm.tmHeight));
}

void DrawTextLinesFloor(benchmark::State& state) {
  Surface s(kParagraphWidth, kParagraphHeight, kHei);
  std::string text = Paragraph();
  gdi::RECT r{0, 0, kParagraphWidth, kParagraphHeight};
  // The lines where DrawText put them, read from the recording DC's log.
  auto log = std::make_shared<qor_platform::CallLog>();
  qor_platform::SetDcCallLog(s.dc, log);
  gdi::DrawText(s.dc, text.c_str(), -1, &r, gdi::DT_WORDBREAK);
  qor_platform::SetDcCallLog(s.dc, nullptr);
  struct Line {
    int x, y;
    std::string gbk;
  };
  std::vector<Line> lines;
  for (const std::string& l : log->Lines()) {
    if (l.rfind("  line (", 0) != 0) continue;
    Line line{};
    std::sscanf(l.c_str(), "  line (%d,%d)", &line.x, &line.y);
    size_t open = l.find('"'), close = l.rfind('"');
    line.gbk = qor_platform::Utf8ToGbk(l.substr(open + 1, close - open - 1));
    lines.push_back(std::move(line));
  }
  for (auto _ : state) {
    for (const Line& l : lines)
      gdi::TextOut(s.dc, l.x, l.y, l.gbk.data(), static_cast<int>(l.gbk.size()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
  state.SetLabel("check: our TextOut of the broken lines, no competitor");
}

}  // namespace

BENCHMARK_CAPTURE(TextOutQor, song, &kSong)->Name("textout_40_mixed_gbk_song16/qor");
BENCHMARK_CAPTURE(TextOutFreeTypeCache, song, &kSong)->Name("textout_40_mixed_gbk_song16/freetype_cache");
BENCHMARK_CAPTURE(TextOutFreeTypeUncached, song, &kSong)
    ->Name("textout_40_mixed_gbk_song16/freetype_uncached");
BENCHMARK_CAPTURE(TextOutFloor, song, &kSong)->Name("textout_40_mixed_gbk_song16/loop");
BENCHMARK_CAPTURE(TextOutQor, hei, &kHei)->Name("textout_40_mixed_gbk_hei14/qor");
BENCHMARK_CAPTURE(TextOutFreeTypeCache, hei, &kHei)->Name("textout_40_mixed_gbk_hei14/freetype_cache");
BENCHMARK_CAPTURE(TextOutFreeTypeUncached, hei, &kHei)
    ->Name("textout_40_mixed_gbk_hei14/freetype_uncached");
BENCHMARK_CAPTURE(TextOutFloor, hei, &kHei)->Name("textout_40_mixed_gbk_hei14/loop");
BENCHMARK(DrawTextQor)->Name("drawtext_wordbreak_2000/qor");
BENCHMARK(DrawTextLinesFloor)->Name("drawtext_wordbreak_2000/textout_lines");
