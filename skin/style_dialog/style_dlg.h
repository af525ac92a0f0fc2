// CStyleDlg: the modal dialog in which the user picks a colour scheme (a
// listed style), sees its colours and fonts, changes a colour or a font and
// previews the result on a mock-up of a plug-in view with a running clock.
// Edits go into the dialog's own StyleData and are written back to the
// scheme's colour-and-font file on OK, or when the user switches schemes and
// confirms; the style manager's style is not touched (SetQorStyle reloads
// it afterwards from what the dialog reports). Saves that fail are not
// reported. Its template is dialog 311, registered under SkinModule() when
// the library loads. For the UI thread.
#pragma once

#include <vector>

#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/string.h"
#include "qor_skin_export.h"
#include "skin/style/style_data.h"
#include "skin/style/style_list.h"

namespace qor_skin {

class QOR_SKIN_API CStyleDlg : public mfc::CDialogEx {
 public:
  static constexpr win::UINT IDD = 311;
  // Control ids of the template.
  static constexpr int kFontList = 1004, kSchemeCombo = 1005, kColorList = 1006, kColorGroup = 1007,
                       kCustomColor = 1008, kFontGroup = 1009, kCustomFont = 1010, kPreviewGroup = 1000;
  static constexpr win::UINT_PTR kClockTimer = 1;

  explicit CStyleDlg(mfc::CWnd* parent = nullptr);
  ~CStyleDlg() override;

  // What the run leaves for SetQorStyle.
  const std::vector<mfc::CString>& SavedSchemes() const { return saved_schemes_; }
  const mfc::CString& CurrentScheme() const { return current_scheme_; }
  bool ColorsChanged() const { return colors_changed_; }
  bool FontsChanged() const { return fonts_changed_; }

  // Where the dialog draws, in client pixels.
  const mfc::CRect& ColorBox() const { return color_box_; }
  const mfc::CRect& PreviewBox() const { return preview_box_; }
  // The preview's row k (0 to 2) as last drawn, and the selected row (-1 none).
  const mfc::CRect& RowRect(int k) const { return rows_[k]; }
  int SelectedRow() const { return selected_row_; }

 protected:
  win::BOOL OnInitDialog() override;
  void OnOK() override;
  win::BOOL OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
  void OnPaint() override;
  void OnDestroy() override;
  void OnLButtonDown(win::UINT flags, mfc::CPoint point) override;
  void OnTimer(win::UINT_PTR id) override;

 private:
  void OnSchemeChange();
  void OnColorChange();
  void OnFontChange();
  void OnCustomColor();
  void OnCustomFont();
  void SaveStyleData();

  // The selected font, else the scheme's "DEFAULT" font, else null.
  mfc::CFont* SampleFont() const;
  void DrawSwatch(mfc::CDC& dc);
  void DrawFontSample(mfc::CDC& dc);
  void DrawPreview(mfc::CDC& dc);
  void RepaintSwatch();
  void RepaintFontSample();
  void RepaintPreview();

  mfc::CComboBox schemes_box_;
  mfc::CListBox colors_box_;
  mfc::CListBox fonts_box_;

  mfc::CString color_name_;
  mfc::CString font_name_;
  std::vector<ColorEntry> colors_;
  std::vector<mfc::CString> font_names_;
  StyleData data_;
  std::vector<StyleInfo> records_;
  bool initialised_ = false;
  mfc::CRect color_box_, font_box_, preview_box_, title_band_;
  mfc::CRect rows_[3];
  int selected_row_ = -1;
  bool rows_drawn_ = false;
  int color_index_ = 0;
  gdi::COLORREF color_value_ = 0;
  bool colors_changed_ = false;
  bool fonts_changed_ = false;
  std::vector<mfc::CString> saved_schemes_;
  mfc::CString current_scheme_;
};

}  // namespace qor_skin
