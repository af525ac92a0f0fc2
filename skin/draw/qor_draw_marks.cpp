// The members of QorDraw and the routines that draw from the style's
// bitmaps: marks, arrow buttons, toolbar icons, underlined numbers, pattern
// lines and axes. The mark and icon strips are monochrome: blitting them
// turns their 0 bits into the text colour and their 1 bits into the
// background colour, which is how masks and shapes get their colours.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "skin/draw/memo_dc.h"
#include "skin/draw/qor_draw.h"
#include "skin/draw/style_lookup_internal.h"

namespace qor_skin {

namespace {

constexpr gdi::COLORREF kWhite = gdi::RGB(255, 255, 255);
constexpr gdi::COLORREF kNoColor = 0xFFFFFFFF;
constexpr int kIconCount = 28;

// Not every device can stretch bitmaps. Without it DrawArrow builds enlarged marks from
// rectangles, and DrawKwbIcons draws nothing above scale 1.
bool CanStretch(mfc::CDC* dc) { return (dc->GetDeviceCaps(gdi::RASTERCAPS) & gdi::RC_STRETCHBLT) != 0; }

// A memory DC with a style bitmap selected, put back when it goes.
class BitmapSource {
 public:
  // The bitmap is borrowed from the style. GDI lets a bitmap be selected into one DC at a time, so
  // an instance should live no longer than the drawing that needs it.
  BitmapSource(mfc::CDC* dc, const mfc::CBitmap* bitmap) {
    dc_.CreateCompatibleDC(dc);
    old_ = SelectStyleObject(&dc_, bitmap);
  }
  // This body runs before dc_ is destroyed, so the style's bitmap is already out of the DC when
  // the DC goes.
  ~BitmapSource() { dc_.SelectObject(old_); }
  mfc::CDC* dc() { return &dc_; }

 private:
  mfc::CDC dc_;
  gdi::HGDIOBJ old_ = nullptr;
};

// FrameRect's border is one unit thick, so a rectangle one unit wide or high comes out as a line;
// the dot and frame line methods depend on that.
void FrameWith(mfc::CDC* dc, mfc::CBrush& brush, const win::RECT& rect) {
  if (brush.GetSafeHandle()) dc->FrameRect(&rect, &brush);
}

}  // namespace

QorDraw::QorDraw() {
  // When the bitmap is missing the brush keeps a null handle, which FrameWith tests before
  // drawing.
  if (const mfc::CBitmap* dot = StyleBitmap("QOR_DOT")) dot_brush_.CreatePatternBrush(dot);
  if (const mfc::CBitmap* frame = StyleBitmap("QOR_FRAME")) frame_brush_.CreatePatternBrush(frame);
}

QorDraw::~QorDraw() = default;

void QorDraw::DrawArrow(mfc::CDC* dc, int x, int y, int kind, gdi::COLORREF color, bool framed, int scale,
                        bool black_when_printing) {
  if (!dc) return;
  if (dc->IsPrinting() && black_when_printing) color = 0;
  // Black text and a white background make the mask blit neutral: SRCAND blackens the target under
  // the mask's 0 bits and keeps it under the 1 bits. The shape blit then ORs the colour into the
  // blackened pixels.
  const gdi::COLORREF old_text = dc->SetTextColor(0);
  const gdi::COLORREF old_bk = dc->SetBkColor(kWhite);
  const int side = kind == 9 ? 7 : 13;
  if (const mfc::CBitmap* mark = StyleBitmap("QOR_MARK")) {
    BitmapSource source(dc, mark);
    mfc::CDC* src = source.dc();
    // Each kind takes 24 pixels of the strip, the mask in the first 12 and the shape in the next:
    // kind 3 has its mask at 72 and its shape at 84.
    const int mask_x = 24 * kind, shape_x = 24 * kind + 12;
    if (scale <= 1) {
      dc->BitBlt(x - 5, y - 5, 12, 12, src, mask_x, 0, gdi::SRCAND);
      // The shape's 1 bits take the background colour, so the mark's colour is set here, after the
      // mask is down; set earlier it would tint the mask.
      dc->SetBkColor(color);
      dc->BitBlt(x - 5, y - 5, 12, 12, src, shape_x, 0, gdi::SRCPAINT);
      if (framed) {
        // Both frames are centred on x: with x = 100 they span columns 94 to 106, or 97 to 103 for
        // kind 9.
        const int left = kind == 9 ? x - 3 : x - 6;
        FrameWith(dc, frame_brush_, win::RECT{left, y - 5, left + side, y - 5 + side});
      }
    } else {
      const int s = scale, cell = 12 * s, left = x - 5 * s, top = y - 5 * s;
      CMemoDC surface(dc, cell, cell, kWhite);
      // The enlarged mark is built over a copy of the target's pixels, so the surroundings survive
      // where the mask keeps them and the target changes in one blit.
      surface.BitBlt(0, 0, cell, cell, dc, left, top, gdi::SRCCOPY);
      if (CanStretch(dc)) {
        // A monochrome source is coloured by the destination DC, which is now the surface, so the
        // colours set on dc have to be set again here.
        surface.SetTextColor(0);
        surface.SetBkColor(kWhite);
        surface.StretchBlt(0, 0, cell, cell, src, mask_x, 0, 12, 12, gdi::SRCAND);
        surface.SetBkColor(color);
        surface.StretchBlt(0, 0, cell, cell, src, shape_x, 0, 12, 12, gdi::SRCPAINT);
      } else {
        mfc::CPen pen;
        mfc::CBrush brush;
        pen.CreatePen(gdi::PS_SOLID, 1, color);
        brush.CreateSolidBrush(color);
        mfc::CPen* old_pen = surface.SelectObject(&pen);
        mfc::CBrush* old_brush = surface.SelectObject(&brush);
        // Each black mask pixel becomes an s x s square in the mark's colour; the shape half is
        // not read. At s = 3, pixel (2, 1) covers x 6 to 8 and y 3 to 5.
        for (int j = 0; j < 12; ++j)
          for (int i = 0; i < 12; ++i)
            if (src->GetPixel(mask_x + i, j) == 0) surface.Rectangle(s * i, s * j, s * i + s, s * j + s);
        surface.SelectObject(old_brush);
        surface.SelectObject(old_pen);
      }
      dc->BitBlt(left, top, cell, cell, &surface, 0, 0, gdi::SRCCOPY);
      if (framed) FrameWith(dc, frame_brush_, win::RECT{left, top, left + side * s, top + side * s});
    }
  }
  dc->SetBkColor(old_bk);
  dc->SetTextColor(old_text);
}

void QorDraw::DrawXorArrow(mfc::CDC*, int, int, int, int) {}

void QorDraw::DrawArrowButton(mfc::CDC* dc, const win::RECT* rect, gdi::COLORREF line_color,
                              gdi::COLORREF fill_color, int direction, bool keep_shape) {
  if (!dc || !rect) return;
  mfc::CPen pen;
  pen.CreatePen(gdi::PS_SOLID, 1, line_color);
  mfc::CPen* old_pen = dc->SelectObject(&pen);
  mfc::CBrush* old_brush = nullptr;
  mfc::CBrush fill;
  // old_brush stays null when no box is drawn; the restore at the end relies on that.
  if (fill_color != kNoColor && fill.CreateSolidBrush(fill_color)) {
    old_brush = dc->SelectObject(&fill);
    dc->Rectangle(rect);
  }
  mfc::CRect r(*rect);
  // The longer side is trimmed equally at both ends to centre a square: 40 x 20 loses 10 on the
  // left and 10 on the right.
  if (!keep_shape) {
    const int w = r.Width(), h = r.Height();
    if (w > h)
      r.DeflateRect((w - h) / 2, 0);
    else
      r.DeflateRect(0, (h - w) / 2);
  }
  // A 20 x 20 square loses 20 / 3 - 1 = 5 on each side and leaves a 10 x 10 arrow. A side below 3
  // gives -1 and grows by 1 each way.
  r.DeflateRect(r.Width() / 3 - 1, r.Height() / 3 - 1);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  win::POINT points[3];
  switch (direction) {
    case 0:
      points[0] = {r.left, cy}, points[1] = {r.right, r.top}, points[2] = {r.right, r.bottom};
      break;
    case 1: points[0] = {r.left, r.top}, points[1] = {r.right, cy}, points[2] = {r.left, r.bottom}; break;
    case 2: points[0] = {r.left, r.top}, points[1] = {r.right, r.top}, points[2] = {cx, r.bottom}; break;
    // Any direction other than 0, 1 and 2 gives the upward arrow.
    default:
      points[0] = {cx, r.top}, points[1] = {r.right, r.bottom}, points[2] = {r.left, r.bottom};
      break;
  }
  mfc::CBrush arrow;
  arrow.CreateSolidBrush(line_color);
  mfc::CBrush* before_arrow = dc->SelectObject(&arrow);
  dc->Polygon(points, 3);
  // After a box, before_arrow is the local fill brush, which must not stay selected when it is
  // destroyed, so old_brush goes back. Without a box, before_arrow is the DC's own brush.
  dc->SelectObject(old_brush ? old_brush : before_arrow);
  dc->SelectObject(old_pen);
}

void QorDraw::DrawKwbIcons(mfc::CDC* dc, int icon, int x, int y, int scale, int dark_aware) {
  if (!dc || icon < 0 || icon >= kIconCount) return;
  const bool dark = dark_aware != 0 && IsDarkBackground(dc);
  const mfc::CBitmap* icons = StyleBitmap("IDB_ICONS");
  const mfc::CBitmap* mask = StyleBitmap(dark ? "IDB_ICONREVBLACK" : "IDB_ICONREV");
  if (!icons || !mask) return;
  // Leaving here, before the colours are changed, means there is nothing to restore.
  if (scale > 1 && !CanStretch(dc)) return;
  const gdi::COLORREF old_bk = dc->SetBkColor(kWhite);
  const gdi::COLORREF old_text = dc->SetTextColor(0);
  BitmapSource mask_source(dc, mask);
  BitmapSource icon_source(dc, icons);
  // The strips hold 23-pixel cells with the 19 x 19 icon 2 pixels in; every
  // scale reads those cells, as one strip cannot also hold 19-pixel cells.
  const int sx = 23 * icon + 2, sy = 2;
  if (scale <= 1) {
    // The OR whitens the target where the mask is white, then the AND puts the icon into that
    // white area. In the reverse order the OR would wipe the icon out.
    dc->BitBlt(x, y, 19, 19, mask_source.dc(), sx, sy, gdi::SRCPAINT);
    dc->BitBlt(x, y, 19, 19, icon_source.dc(), sx, sy, gdi::SRCAND);
  } else {
    const int side = 19 * scale;
    dc->StretchBlt(x, y, side, side, mask_source.dc(), sx, sy, 19, 19, gdi::SRCPAINT);
    dc->StretchBlt(x, y, side, side, icon_source.dc(), sx, sy, 19, 19, gdi::SRCAND);
  }
  dc->SetTextColor(old_text);
  dc->SetBkColor(old_bk);
}

void QorDraw::DrawKwbImage(mfc::CDC*, int, int, int) {}

void QorDraw::DrawUL(mfc::CDC* dc, int x, int y, win::UINT options, const win::RECT* clip,
                     const char* text, int, int*, bool sign_arrow) {
  if (!dc || !text) return;
  const char* point = std::strrchr(text, '.');
  // Text without a point goes out whole under the DC's own alignment, a leading sign included.
  if (!point) {
    dc->ExtTextOut(x, y, options, clip, text, static_cast<win::UINT>(std::strlen(text)), nullptr);
    return;
  }
  int kind = 0, shift = 0;
  // The sign is skipped before the lengths are taken, so "+12.50" gives the integer part "12", the
  // fraction "50" and an up mark in the 11 units reserved on the left.
  if (sign_arrow && (*text == '+' || *text == '-')) {
    kind = *text == '+' ? 3 : 2;
    shift = 11;
    ++text;
  }
  const int int_length = static_cast<int>(point - text);
  const char* fraction = point + 1;
  const int fraction_length = static_cast<int>(std::strlen(fraction));
  const mfc::CSize int_size = dc->GetTextExtent(text, int_length);
  const mfc::CSize fraction_size = dc->GetTextExtent(fraction, fraction_length);
  // With an empty integer part, as in ".5", the fraction's height stands in.
  const int height = int_size.cy ? int_size.cy : fraction_size.cy;

  const win::UINT align = dc->GetTextAlign();
  // TA_CENTER contains TA_RIGHT's bit, so clearing it leaves left alignment in either case, and
  // the test for centring below has to come before the one for right. The parts are then placed by
  // hand from their total width.
  dc->SetTextAlign(align & ~gdi::TA_CENTER);
  const int total = int_size.cx + fraction_size.cx + shift;
  if ((align & gdi::TA_CENTER) == gdi::TA_CENTER)
    x -= total / 2;
  else if (align & gdi::TA_RIGHT)
    x -= total;

  const int int_x = x + shift, fraction_x = int_x + int_size.cx;
  dc->ExtTextOut(int_x, y, options, clip, text, static_cast<win::UINT>(int_length), nullptr);
  // A second opaque fill of the clip rectangle would erase the integer part just drawn, so
  // ETO_OPAQUE is dropped.
  dc->ExtTextOut(fraction_x, y, options & ~gdi::ETO_OPAQUE, clip, fraction,
                 static_cast<win::UINT>(fraction_length), nullptr);
  // DrawArrow starts 5 left of and 5 above its point, so the mark begins at x and its last row is
  // y + height - 2, just above the underline's row.
  if (kind) DrawArrow(dc, x + 5, y + height - 8, kind, dc->GetTextColor(), false, 1, false);

  mfc::CPen pen;
  pen.CreatePen(gdi::PS_SOLID, 1, dc->GetTextColor());
  mfc::CPen* old_pen = dc->SelectObject(&pen);
  dc->MoveTo(fraction_x, y + height - 1);
  dc->LineTo(fraction_x + fraction_size.cx, y + height - 1);
  dc->SelectObject(old_pen);
  dc->SetTextAlign(align);
}

void QorDraw::DrawUL(mfc::CDC* dc, int x, int y, const char* text, bool sign_arrow) {
  DrawUL(dc, x, y, 0, nullptr, text, 0, nullptr, sign_arrow);
}

void QorDraw::VertDotLine(mfc::CDC* dc, int x, int top, int bottom) {
  if (dc) FrameWith(dc, dot_brush_, win::RECT{x, top, x + 1, bottom});
}
void QorDraw::HoriDotLine(mfc::CDC* dc, int left, int right, int y) {
  if (dc) FrameWith(dc, dot_brush_, win::RECT{left, y, right, y + 1});
}
void QorDraw::VertFrameLine(mfc::CDC* dc, int x, int top, int bottom) {
  if (dc) FrameWith(dc, frame_brush_, win::RECT{x, top, x + 1, bottom});
}
void QorDraw::HoriFrameLine(mfc::CDC* dc, int left, int right, int y) {
  if (dc) FrameWith(dc, frame_brush_, win::RECT{left, y, right, y + 1});
}

void QorDraw::DrawAxis(mfc::CDC* dc, bool horizontal, win::POINT from, win::POINT to, float low,
                       float high, int count, const char* title, gdi::COLORREF color,
                       const win::RECT* clip, bool whole_numbers, int text_height) {
  if (!dc) return;
  // The tick positions divide by high - low, so equal ends are moved apart: 5..5 becomes 5..5.01.
  if (high == low) high = low + 0.01f;
  if (color == kNoColor) color = StyleColor("AXIS");
  const mfc::CFont* small = StyleFont("SMALL");
  // The height only sets the spacing of the ticks. It is measured on a separate screen DC, and 12
  // remains when there is no font or no measurement.
  if (text_height < 1) {
    text_height = 12;
    mfc::CDC screen;
    if (small && screen.CreateCompatibleDC(nullptr)) {
      SelectStyleObject(&screen, small);
      gdi::TEXTMETRIC metrics{};
      if (screen.GetTextMetrics(&metrics)) text_height = metrics.tmHeight;
      // A stock font takes the style font's place so that the latter is not selected when the DC
      // is destroyed.
      screen.SelectStockObject(gdi::SYSTEM_FONT);
    }
  }

  mfc::CPen pen;
  pen.CreatePen(gdi::PS_SOLID, 1, color);
  mfc::CPen* old_pen = dc->SelectObject(&pen);
  gdi::HGDIOBJ old_font = small ? SelectStyleObject(dc, small) : nullptr;
  const gdi::COLORREF old_color = dc->SetTextColor(color);
  const int old_mode = dc->SetBkMode(gdi::TRANSPARENT);
  // This offset turns the ticks: with 3 they run 3 down from a horizontal axis, with 0 they run 3
  // left from a vertical one.
  const int o = horizontal ? 3 : 0;
  const win::UINT text_options = clip ? gdi::ETO_CLIPPED : 0;

  // The title is placed by its left edge, so left alignment is needed first. It ends at to.x on a
  // horizontal axis and 3 before it on a vertical one.
  const win::UINT old_align = dc->SetTextAlign(gdi::TA_LEFT);
  int title_width = 0;
  if (title) {
    const int length = static_cast<int>(std::strlen(title));
    title_width = dc->GetTextExtent(title, length).cx;
    dc->ExtTextOut(to.x - title_width + o - 3, to.y + o, text_options, clip, title,
                   static_cast<win::UINT>(length), nullptr);
  }
  // Labels are centred below a horizontal axis; beside a vertical one they end at the tick, with
  // the baseline on its row.
  dc->SetTextAlign(horizontal ? gdi::TA_CENTER : gdi::TA_RIGHT | gdi::TA_BASELINE);

  dc->MoveTo(from);
  dc->LineTo(to);
  dc->MoveTo(to);
  // The arrow head's strokes lead back from the end point, fitting a horizontal axis that runs
  // right and a vertical one that runs up.
  dc->LineTo(to.x - 4, horizontal ? to.y - 4 : to.y + 4);
  dc->MoveTo(to);
  dc->LineTo(horizontal ? to.x - 4 : to.x + 4, to.y + 4);

  bool drawn = false;
  int last_x = 0, last_y = 0;
  for (int k = 0; k < count; ++k) {
    // Dividing by count leaves high itself without a tick: 0..10 with count 5 gives 0, 2, 4, 6, 8.
    // Truncated values can repeat; the tick follows the truncated value, so the distance test
    // below drops the repeat.
    float v = low + (high - low) * static_cast<float>(k) / static_cast<float>(count);
    if (whole_numbers) v = std::trunc(v);
    const int x = from.x + static_cast<int>((v - low) * static_cast<float>(to.x - from.x) / (high - low));
    const int y = from.y + static_cast<int>((v - low) * static_cast<float>(to.y - from.y) / (high - low));
    // Ticks on a horizontal axis stop 10 units short of the title, which shares their label row.
    if (horizontal && x > to.x - title_width - 10) break;
    // A tick is skipped when it is within three text heights of the last drawn one in both
    // directions: 36 units for a height of 12. The flag lets the first tick through.
    if (drawn && std::abs(x - last_x) < 3 * text_height && std::abs(y - last_y) < 3 * text_height)
      continue;
    drawn = true;
    last_x = x, last_y = y;
    dc->MoveTo(x, y);
    dc->LineTo(x + o - 3, y + o);
    char label[64];
    const int length =
        std::snprintf(label, sizeof label, whole_numbers ? "%.0f" : "%.2f", static_cast<double>(v));
    // snprintf returns the length it needed, so a label too long for the buffer is left out
    // instead of being drawn cut short; its tick stays.
    if (length > 0 && length < static_cast<int>(sizeof label))
      dc->ExtTextOut(x + o - 3, y + o, text_options, clip, label, static_cast<win::UINT>(length),
                     nullptr);
  }

  dc->SetTextAlign(old_align);
  dc->SetBkMode(old_mode);
  dc->SetTextColor(old_color);
  if (old_font) dc->SelectObject(old_font);
  dc->SelectObject(old_pen);
}

}  // namespace qor_skin
