// Rich-text markup over arbitrary bytes: parsing keeps no more of the bytes
// than it was given, and drawing every element (with no style loaded) on a small
// surface never reads or writes out of bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/mfc/dc.h"
#include "skin/draw/memo_dc.h"
#include "skin/draw/qor_draw.h"
#include "skin/draw/rich_text_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t bytes = 0;
  for (const qor_skin::DrawFormatText& e : qor_skin::ParseRichText(text.c_str()))
    bytes += e.value_.size() + (e.name_ == "text" ? 0 : e.name_.size());  // runs are named "text"
  if (bytes > size) abort();

  static mfc::CBitmap* bitmap = [] {
    auto* b = new mfc::CBitmap;
    b->CreateBitmap(8, 8, 1, 32, nullptr);
    return b;
  }();
  mfc::CDC target;
  target.CreateCompatibleDC(nullptr);
  target.SelectObject(bitmap);
  qor_skin::CMemoDC dc(&target, 64, 24, 0x00FFFFFF);
  mfc::CFont font;
  font.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, "Qor Test");
  mfc::CFont* old = dc.SelectObject(&font);
  const win::RECT rect{2, 2, 60, 22};
  qor_skin::QorDraw::DrawRichText(&dc, &rect, 2, text.c_str(), mfc::CRect(1, 1, 1, 1), 0, 50);
  if (dc.GetCurrentFont() != &font) abort();
  dc.SelectObject(old);
  target.SelectStockObject(0);
  return 0;
}
