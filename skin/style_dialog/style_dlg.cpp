/*
 * Lets the user pick a style, change its colours and fonts and see the result in a painted
 * preview. A change of scheme loads the style into data_ and refills the colour and font lists; a
 * selection there sets the current colour or font, and the custom buttons write the edits back to
 * data_. The drawing routines read that data, so edits show at once, while the style's file is
 * written only on OK or when the user confirms at a change of scheme. A one-second timer repaints
 * the preview to keep its clock running.
 */
#include "skin/style_dialog/style_dlg.h"

#include <ctime>

#include "platform/mfc/client_dc.h"
#include "platform/mfc/font_dialog.h"
#include "platform/mfc/message_box.h"
#include "platform/win/clock.h"
#include "platform/win/color_dialog.h"

namespace qor_skin {

namespace {

constexpr char kSample[] = "Qorvia";
constexpr char kTitle[] = "Qorvia插件标题";
// Never drawn: DrawPreview only measures it, to place the vertical line after the label column.
constexpr char kRowLabel[] = "列表项 ";
constexpr char kDefaultFont[] = "DEFAULT";

// The control's rectangle in the dialog's client area.
mfc::CRect ChildRect(const mfc::CWnd& dialog, int id) {
  mfc::CRect r;
  if (mfc::CWnd* child = dialog.GetDlgItem(id)) {
    child->GetWindowRect(&r);
    dialog.ScreenToClient(&r);
  }
  return r;
}

// The result is not normalised: margins wider than the rectangle give a negative width or height.
mfc::CRect Inset(const mfc::CRect& r, int left, int top, int right, int bottom) {
  return mfc::CRect(r.left + left, r.top + top, r.right - right, r.bottom - bottom);
}

// The local time as "%H:%M:%S", from the platform's wall clock.
mfc::CString ClockText() {
  win::FILETIME now = 0;
  win::GetSystemTimeAsFileTime(&now);
  constexpr uint64_t kUnixEpoch = 116444736000000000ULL;  // 1970 in 100 ns since 1601
  std::time_t seconds = static_cast<std::time_t>((now - kUnixEpoch) / 10000000ULL);
  std::tm local{};
  char text[32];
  // The order matters: a time before 1970 made the unsigned subtraction above wrap and is rejected
  // first, and strftime runs only once localtime_r has filled the fields.
  if (now < kUnixEpoch || !localtime_r(&seconds, &local) ||
      !std::strftime(text, sizeof text, "%H:%M:%S", &local))
    return "Invalid DateTime";
  mfc::CString result(text);
  result.Trim();
  return result;
}

// Draws text centred in the box by the estimate of its "A" extent per byte.
void DrawCentred(mfc::CDC& dc, const mfc::CRect& box, const char* text, int length) {
  // With an "A" 7 wide, 6 bytes in a box 100 wide start at (100 - 42) / 2 = 29. Text longer than
  // the box gives a negative offset and starts left of it.
  mfc::CSize a = dc.GetTextExtent("A", 1);
  dc.TextOut(box.left + (box.Width() - length * a.cx) / 2, box.top + (box.Height() - a.cy) / 2, text,
             length);
}

}  // namespace

// The dialog template must be registered under this same IDD before the dialog is created.
CStyleDlg::CStyleDlg(mfc::CWnd* parent) : mfc::CDialogEx(IDD, parent) {}
CStyleDlg::~CStyleDlg() = default;

win::BOOL CStyleDlg::OnInitDialog() {
  mfc::CDialogEx::OnInitDialog();
  initialised_ = false;
  color_index_ = 0;
  colors_changed_ = fonts_changed_ = false;
  rows_drawn_ = false;
  selected_row_ = -1;
  saved_schemes_.clear();
  schemes_box_.SubclassDlgItem(kSchemeCombo, this);
  colors_box_.SubclassDlgItem(kColorList, this);
  fonts_box_.SubclassDlgItem(kFontList, this);

  // The three drawing areas are measured once, here; the drawing routines rely on them and do not
  // ask for the group boxes again.
  color_box_ = Inset(ChildRect(*this, kColorGroup), 10, 14, 10, 10);
  font_box_ = Inset(ChildRect(*this, kFontGroup), 10, 14, 10, 10);
  preview_box_ = Inset(ChildRect(*this, kPreviewGroup), 4, 16, 4, 4);

  StyleList* list = StyleList::GetInstance();
  if (!list->Read()) return win::TRUE;
  records_ = list->Records();
  for (const StyleInfo& record : records_) schemes_box_.AddString(record.description);
  schemes_box_.SetCurSel(0);
  if (records_.empty()) return win::TRUE;  // empty lists, no clock
  current_scheme_ = records_.front().name;
  // Setting a selection from code sends no notification, so the handlers are called directly, the
  // scheme first because it fills the other two lists.
  OnSchemeChange();
  colors_box_.SetCurSel(0);
  OnColorChange();
  fonts_box_.SetCurSel(0);
  OnFontChange();
  initialised_ = true;
  SetTimer(kClockTimer, 1000);
  return win::TRUE;
}

// Commands that are not handled here, OK and Cancel among them, go to the base class.
win::BOOL CStyleDlg::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
  const int id = win::LOWORD(wParam);
  const win::WORD code = win::HIWORD(wParam);
  if (id == kSchemeCombo && code == win::CBN_SELCHANGE) {
    OnSchemeChange();
  } else if (id == kColorList && code == win::LBN_SELCHANGE) {
    OnColorChange();
  } else if (id == kFontList && code == win::LBN_SELCHANGE) {
    OnFontChange();
  } else if (id == kCustomColor && code == win::BN_CLICKED) {
    OnCustomColor();
  } else if (id == kCustomFont && code == win::BN_CLICKED) {
    OnCustomFont();
  } else {
    return mfc::CDialogEx::OnCommand(wParam, lParam);
  }
  return win::TRUE;
}

// Unsaved edits are dealt with first, because loading the new scheme replaces data_. At that point
// data_ and current_scheme_ still belong to the old scheme, although the combo box already shows
// the new one.
void CStyleDlg::OnSchemeChange() {
  const int index = schemes_box_.GetCurSel();
  if (index < 0) return;
  mfc::CString text;
  schemes_box_.GetLBText(index, text);
  if (!text.IsEmpty()) {
    if (colors_changed_ || fonts_changed_) {
      if (mfc::AfxMessageBox("颜色或字体已经改变，要确认修改吗？",
                             win::MB_OKCANCEL | win::MB_ICONINFORMATION) == win::IDOK) {
        SaveStyleData();
        bool listed = false;
        for (const mfc::CString& name : saved_schemes_) listed = listed || name == current_scheme_;
        if (!listed) saved_schemes_.push_back(current_scheme_);
      }
      // Both answers clear the flags, so declined edits are not asked about again and disappear
      // with the load below.
      colors_changed_ = fonts_changed_ = false;
      InvalidateRect(&font_box_);
    }
    if (static_cast<size_t>(index) < records_.size()) {
      current_scheme_ = records_[static_cast<size_t>(index)].name;
      for (const StyleInfo& record : records_) {
        if (record.name == current_scheme_) data_.Load(record);
      }
    }
    colors_box_.ResetContent();
    colors_.clear();
    if (data_.colors.Entries().empty()) return;
    colors_ = data_.colors.Entries();
    for (const ColorEntry& entry : colors_) colors_box_.AddString(entry.description);
    colors_box_.SetCurSel(0);
    color_index_ = 0;
    color_value_ = colors_.front().value;
    color_name_ = colors_.front().name;

    std::vector<mfc::CString> names = data_.fonts.GetNames();
    // The font list is refilled only when the names differ from those it holds. The selection and
    // font_name_ go back to the first font in either case.
    if (names != font_names_) {
      font_names_ = names;
      fonts_box_.ResetContent();
      for (const mfc::CString& name : font_names_) fonts_box_.AddString(data_.fonts.GetDescription(name));
    }
    fonts_box_.SetCurSel(0);
    font_name_ = font_names_.empty() ? mfc::CString() : font_names_.front();
  }
  mfc::CClientDC dc(this);
  DrawSwatch(dc);
  DrawFontSample(dc);
  DrawPreview(dc);
}

void CStyleDlg::OnColorChange() {
  const int index = colors_box_.GetCurSel();
  if (index < 0) return;
  color_name_.Empty();
  color_index_ = index;
  if (static_cast<size_t>(index) < colors_.size()) {
    mfc::CString name = colors_[static_cast<size_t>(index)].name;
    name.Trim();
    if (!name.IsEmpty()) {
      color_name_ = name;
      // The value comes from data_ and not from colors_, a copy made when the scheme was loaded:
      // OnCustomColor stores edits in data_ alone.
      color_value_ = data_.colors.GetColor(name);
    }
  }
  // With the flag off, the repaint below leaves out the highlighted row. Drawing the rows sets it
  // again, so the highlight returns with a later repaint.
  rows_drawn_ = false;
  RepaintSwatch();
  RepaintPreview();
}

void CStyleDlg::OnFontChange() {
  const int index = fonts_box_.GetCurSel();
  if (index < 0) return;
  if (static_cast<size_t>(index) < font_names_.size())
    font_name_ = font_names_[static_cast<size_t>(index)];
  rows_drawn_ = false;
  RepaintFontSample();
  RepaintPreview();
  // The sample is drawn with a transparent background, so the old text would show through the new;
  // the invalidated box is erased and painted afresh.
  InvalidateRect(&font_box_);
}

void CStyleDlg::OnCustomColor() {
  gdi::COLORREF custom[16] = {};
  win::CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = m_hWnd;
  cc.rgbResult = color_value_;
  cc.lpCustColors = custom;
  cc.Flags = win::CC_RGBINIT | win::CC_SOLIDCOLOR;
  if (!win::ChooseColor(&cc)) return;
  // Confirming the colour that is already set does not count as a change, so it causes no save and
  // no question later.
  if (cc.rgbResult != color_value_) {
    color_value_ = cc.rgbResult;
    colors_changed_ = true;
  }
  if (static_cast<size_t>(color_index_) < colors_.size())
    data_.colors.SetColor(colors_[static_cast<size_t>(color_index_)].name, color_value_);
  RepaintSwatch();
  RepaintPreview();
}

void CStyleDlg::OnCustomFont() {
  mfc::CFontDialog dialog(nullptr, win::CF_SCREENFONTS | win::CF_EFFECTS, this);
  if (dialog.DoModal() != win::IDOK) return;
  mfc::CFont font;
  // Both calls use tenths of a point: 12 points is 120.
  font.CreatePointFont(dialog.GetSize(), dialog.GetFaceName());
  // The old description is passed along so that the font keeps its text in the list.
  data_.fonts.ReplaceFont(font_name_, &font, data_.fonts.GetDescription(font_name_));
  fonts_changed_ = true;
  InvalidateRect(&font_box_);
  RepaintFontSample();
  RepaintPreview();
}

void CStyleDlg::OnOK() {
  if (colors_changed_ || fonts_changed_) SaveStyleData();
  mfc::CDialogEx::OnOK();
}

// Looks the style up by the name in data_, since the combo box may already have moved on. Colours
// and fonts share one file; if saving the colours fails, the fonts are not written either. The
// change flags are left to the caller.
void CStyleDlg::SaveStyleData() {
  const StyleInfo* info = StyleList::GetInstance()->Find(data_.name);
  if (!info) return;
  if (colors_changed_ && !data_.colors.Save(info->colorfont_file)) return;
  if (fonts_changed_) data_.fonts.Save(info->colorfont_file);
}

void CStyleDlg::OnPaint() {
  mfc::CPaintDC dc(this);
  DrawSwatch(dc);
  DrawFontSample(dc);
  DrawPreview(dc);
}

void CStyleDlg::OnDestroy() {
  // The timer has to go while the window still exists. If the list was empty it was never started,
  // and the call does nothing.
  KillTimer(kClockTimer);
  mfc::CDialogEx::OnDestroy();
}

void CStyleDlg::OnLButtonDown(win::UINT flags, mfc::CPoint point) {
  // Windows here have no frame or caption, so only the fixed shift applies.
  mfc::CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  ClientToScreen(&client);
  mfc::CPoint shifted(point.x - (client.left - window.left), point.y - (client.top - window.top) + 23);
  // The rectangles are those of the last DrawPreview. Neighbouring rows share an edge, but
  // PtInRect excludes the bottom one, so one row at most matches.
  for (int k = 0; k < 3; ++k) {
    if (rows_[k].PtInRect(shifted)) {
      selected_row_ = k;
      RepaintPreview();
      break;
    }
  }
  mfc::CDialogEx::OnLButtonDown(flags, point);
}

void CStyleDlg::OnTimer(win::UINT_PTR id) {
  // The whole preview is repainted because its background fill is what removes the old time.
  if (id == kClockTimer) RepaintPreview();
  mfc::CDialogEx::OnTimer(id);
}

// Falls back to the "DEFAULT" font and returns null when the style has neither, so callers must
// check.
mfc::CFont* CStyleDlg::SampleFont() const {
  mfc::CFont* font = data_.fonts.GetFont(font_name_);
  return font ? font : data_.fonts.GetFont(kDefaultFont);
}

void CStyleDlg::DrawSwatch(mfc::CDC& dc) {
  mfc::CBrush fill(color_value_);
  mfc::CBrush* old = dc.SelectObject(&fill);
  mfc::CRect r = Inset(color_box_, 4, 4, 4, 4);
  dc.RoundRect(&r, mfc::CPoint(4, 4));
  // The brush must be out of the device context before it is destroyed at the end of the scope.
  dc.SelectObject(old);
}

void CStyleDlg::DrawFontSample(mfc::CDC& dc) {
  mfc::CFont* font = SampleFont();
  mfc::CFont* old = font ? dc.SelectObject(font) : nullptr;
  dc.SetBkMode(gdi::TRANSPARENT);
  DrawCentred(dc, font_box_, kSample, static_cast<int>(sizeof kSample - 1));
  if (old) dc.SelectObject(old);
}

// Paints from back to front: frame, background, title band with clock, highlighted row, row texts
// and grid lines. It also records the row rectangles, which OnLButtonDown tests and the next call
// uses for the highlight. Without a sample font it stops after the title part and leaves the rows
// as they were.
void CStyleDlg::DrawPreview(mfc::CDC& dc) {
  const mfc::CRect& box = preview_box_;
  dc.SetBkMode(gdi::TRANSPARENT);
  {
    mfc::CPen frame(gdi::PS_SOLID, 3, data_.colors.GetColor("PLUG_FRAME"));
    mfc::CPen* old_pen = dc.SelectObject(&frame);
    mfc::CGdiObject* old_brush = dc.SelectStockObject(gdi::NULL_BRUSH);
    dc.Rectangle(&box);
    dc.SelectObject(old_brush);
    dc.SelectObject(old_pen);
  }
  const mfc::CRect inner = Inset(box, 3, 3, 3, 3);
  dc.FillSolidRect(&inner, data_.colors.GetColor("PLUG_BGCOLOR"));

  // The band ends 20 below the box's top and starts 3 below it, so it is 17 high.
  title_band_ = mfc::CRect(inner.left, inner.top, inner.right, box.top + 20);
  dc.FillSolidRect(&title_band_, data_.colors.GetColor("PLUG_TITLE_BGCOLOR"));
  if (mfc::CFont* title = data_.fonts.GetFont("PLUG_TITLE")) {
    mfc::CFont* old = dc.SelectObject(title);
    dc.SetTextColor(data_.colors.GetColor("PLUG_TITLE_TEXT"));
    DrawCentred(dc, title_band_, kTitle, static_cast<int>(sizeof kTitle - 1));
    dc.SelectObject(old);
  } else {
    dc.SetTextColor(data_.colors.GetColor("PLUG_TITLE_TEXT"));
    DrawCentred(dc, title_band_, kTitle, static_cast<int>(sizeof kTitle - 1));
  }

  mfc::CFont* font = SampleFont();
  mfc::CFont* old_font = font ? dc.SelectObject(font) : nullptr;
  {
    mfc::CString clock = ClockText();
    mfc::CSize a = dc.GetTextExtent("A", 1);
    dc.SetTextColor(data_.colors.GetColor("PLUG_TIME_COLOR1"));
    // Right-aligned by the width of "A": eight characters at 7 each start 56 left of the band's
    // right edge.
    dc.TextOut(title_band_.right - clock.GetLength() * a.cx, title_band_.bottom - a.cy, clock);
  }
  {
    mfc::CGdiObject* old_pen = dc.SelectStockObject(gdi::WHITE_PEN);
    dc.MoveTo(inner.left, box.top + 20);
    dc.LineTo(inner.right, box.top + 20);
    dc.SelectObject(old_pen);
  }
  if (!font) return;

  const int h = dc.GetTextExtent("A", 1).cy;
  // Rows are sized by the sample font, so a larger font makes them taller: a height of 12 gives
  // rows of 16, and the three start 48 above the bottom of the box.
  const int r = h + 4;
  int top = box.bottom - 3 * r;
  if (top < inner.top) top = title_band_.bottom;
  const int label = dc.GetTextExtent(kRowLabel, static_cast<int>(sizeof kRowLabel - 1)).cx;
  // Uses the rectangles of the previous drawing, hence the flag, and comes before the row texts so
  // that they stay on top.
  if (selected_row_ >= 0 && rows_drawn_) {
    mfc::CRect highlight = Inset(rows_[selected_row_], 4, 1, 4, 1);
    dc.FillSolidRect(&highlight, data_.colors.GetColor("PLUG_SELCOLOR"));
  }
  const int c1 = inner.left + inner.Width() / 3;
  const int c2 = inner.left + 2 * inner.Width() / 3;
  static const char* const kRowColors[3] = {"UPTEXT", "EQUTEXT", "DOWNTEXT"};
  static const char* const kRowLabels[3] = {"上涨字", "平盘字", "下跌字"};
  // The original font goes back in first, so that before_std holds that one and not the sample
  // font.
  dc.SelectObject(old_font);
  mfc::CFont* std_font = data_.fonts.GetFont("PLUG_STDFONT");
  if (!std_font) std_font = data_.fonts.GetFont(kDefaultFont);
  mfc::CFont* before_std = std_font ? dc.SelectObject(std_font) : nullptr;
  for (int k = 0; k < 3; ++k) {
    rows_[k] = mfc::CRect(inner.left, top + k * r, inner.right, top + (k + 1) * r);
    dc.SetTextColor(data_.colors.GetColor(kRowColors[k]));
    dc.TextOut(inner.left, inner.bottom - (3 - k) * r - 1, kRowLabels[k]);
    mfc::CString value, change;
    // The rows read 0.00 and +10.00%, 33.33 and +0.00%, 66.66 and -10.00%, so the sign fits the
    // up, equal and down colour of each.
    value.Format("%.2f", k * 33.33);
    change.Format("%+.2f%%", (1 - k) * 10.0);
    dc.TextOut(c1, rows_[k].top, value);
    dc.TextOut(c2, rows_[k].top, change);
  }
  if (before_std) dc.SelectObject(before_std);
  rows_drawn_ = true;

  mfc::CPen grid(gdi::PS_SOLID, 1, data_.colors.GetColor("PLUG_FRAME"));
  mfc::CPen* old_pen = dc.SelectObject(&grid);
  dc.MoveTo(inner.left, top);
  dc.LineTo(inner.right, top);
  dc.MoveTo(inner.left + label, top);
  dc.LineTo(inner.left + label, inner.bottom);
  for (int j = 0; j < 3; ++j) {
    dc.MoveTo(inner.left, inner.bottom - 2 - j * r);
    dc.LineTo(inner.right, inner.bottom - 2 - j * r);
  }
  dc.SelectObject(old_pen);
}

// The three repaint helpers draw at once on the client area instead of waiting for the next paint
// message.
void CStyleDlg::RepaintSwatch() {
  mfc::CClientDC dc(this);
  DrawSwatch(dc);
}
void CStyleDlg::RepaintFontSample() {
  mfc::CClientDC dc(this);
  DrawFontSample(dc);
}
void CStyleDlg::RepaintPreview() {
  mfc::CClientDC dc(this);
  DrawPreview(dc);
}

}  // namespace qor_skin
