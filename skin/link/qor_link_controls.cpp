/*
 * Draws check boxes and text links and passes clicks on to them. A container holds the controls:
 * OnDraw goes through them in order, and OnPoint hands an action to the first one whose rectangle
 * holds the point. The control sends its command only when the action is its trigger. Fonts,
 * colours and images are looked up by name in the style manager at each drawing. Drawing a check
 * box also sets its right edge, so clicks are measured against the last drawing.
 */
#include "skin/link/qor_link_controls.h"

#include "platform/gdi/gdi_types.h"
#include "skin/draw/memo_dc.h"
#include "skin/style/qor_style_mgr.h"

namespace qor_skin {

namespace {

// Draws text at the rectangle's top-left in a style colour and font,
// clipped to clip; gives the text's width.
int DrawLinkText(mfc::CDC* dc, const QorLinkControls& item, const mfc::CString& font_name,
                 const mfc::CString& colour_name) {
  QorStyleMgr* style = QorStyleMgr::GetInstance();
  const gdi::COLORREF old_color = dc->SetTextColor(style->GetColor(colour_name));
  const mfc::CFont* font = style->GetFont(font_name);
  // Without a font of that name the text is drawn in the one already selected, and there is
  // nothing to put back afterwards.
  mfc::CFont* old_font = font ? dc->SelectObject(const_cast<mfc::CFont*>(font)) : nullptr;
  // Measured after the font is selected, since the width has to be that of the text as drawn.
  const int width = static_cast<int>(dc->GetTextExtent(item.text).cx);
  dc->ExtTextOut(item.rect.left, item.rect.top, item.clip ? gdi::ETO_CLIPPED : 0u, item.clip, item.text,
                 nullptr);
  if (old_font) dc->SelectObject(old_font);
  dc->SetTextColor(old_color);
  return width;
}

}  // namespace

QorCheckBox::QorCheckBox(IQorObject* owner_object, mfc::CRect* clip_rect, mfc::CRect r,
                         mfc::CString label, mfc::CString& font, mfc::CString& colour,
                         QorControlOption::CMDTYPE action, int user) {
  owner = owner_object, clip = clip_rect, rect = r, text = label, font_name = font, color_name = colour;
  kind = kCheckBox, trigger = action, value = user, image_mode = true;
}

void QorCheckBox::OnDraw(mfc::CDC* dc) {
  int width = 0;
  if (!text.IsEmpty()) width = DrawLinkText(dc, *this, font_name, color_name);
  // The clickable area becomes the label and the 16 pixels of the box. With left 100 and a label
  // 24 wide, right is 140, whatever width the constructor was given.
  rect.right = rect.left + width + 16;
  const mfc::CBitmap* image =
      QorStyleMgr::GetInstance()->GetBitmap(state ? "IMAGE_SELECTED_DARK" : "IMAGE_NOTSELECTED");
  // The rectangle is already set by now, so a box whose image is missing can still be clicked.
  if (!image) return;
  CMemoDC source(dc, const_cast<mfc::CBitmap*>(image));
  // Image pixels of the colour 0, 128, 128 (the value is in blue, green, red order) are left out,
  // so the background shows around the box.
  dc->TransparentBlt(rect.left + width, rect.top, 16, 17, &source, 0, 0, 16, 17, 0x00808000);
}

void QorCheckBox::OnCommand(QorControlOption::CMDTYPE action) {
  // Unlike a text link, the box sets no state of its own before the command goes out.
  if (action == trigger) SendQorCommand();
}

QorTextLink::QorTextLink(IQorObject* owner_object, mfc::CRect* clip_rect, mfc::CRect r,
                         mfc::CString label, mfc::CString& font, mfc::CString& clicked_font,
                         mfc::CString& colour, mfc::CString& clicked_colour,
                         QorControlOption::CMDTYPE action, int user) {
  owner = owner_object, clip = clip_rect, rect = r, text = label;
  font_name = font, clicked_font_name = clicked_font, color_name = colour,
  clicked_color_name = clicked_colour;
  kind = kTextLink, trigger = action, value = user;
}

QorTextLink::QorTextLink(IQorObject* owner_object, mfc::CRect* clip_rect, mfc::CRect r,
                         mfc::CString image, mfc::CString clicked_image, QorControlOption::CMDTYPE action,
                         int user) {
  owner = owner_object, clip = clip_rect, rect = r, image_name = image,
  clicked_image_name = clicked_image;
  // image_mode is what makes OnDraw use the image names; the fonts and colours stay unset here.
  kind = kTextLink, trigger = action, value = user, image_mode = true;
}

void QorTextLink::OnDraw(mfc::CDC* dc) {
  if (!image_mode) {
    DrawLinkText(dc, *this, state ? clicked_font_name : font_name,
                 state ? clicked_color_name : color_name);
    return;
  }
  const mfc::CBitmap* image =
      QorStyleMgr::GetInstance()->GetBitmap(state ? clicked_image_name : image_name);
  if (!image) return;
  CMemoDC source(dc, const_cast<mfc::CBitmap*>(image));
  // Copies without scaling: the rectangle's size decides how much of the image, from its top-left
  // corner, is shown.
  dc->BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &source, 0, 0, gdi::SRCCOPY);
}

void QorTextLink::OnCommand(QorControlOption::CMDTYPE action) {
  if (action != trigger) return;
  // Set before the command is sent, so the link already counts as clicked while the command is
  // handled. Nothing in these methods sets it back.
  state = true;
  SendQorCommand();
}

void QorControlContainer::OnDraw(mfc::CDC* dc) {
  for (QorLinkControls* item : items_)
    if (item->kind == QorLinkControls::kCheckBox || item->kind == QorLinkControls::kTextLink)
      item->OnDraw(dc);
}

// The container deletes its controls, so they must come from new, and pointers to them kept
// elsewhere are dead after this.
void QorControlContainer::RemoveAll() {
  for (QorLinkControls* item : items_) delete item;
  items_.clear();
}

void QorControlContainer::OnPoint(mfc::CPoint p, QorControlOption::CMDTYPE action) {
  for (QorLinkControls* item : items_)
    if (item->rect.PtInRect(p)) {
      // The search ends here even if the action is not this control's trigger, so of two
      // overlapping controls only the earlier one is asked. Returning at once also means the list
      // is not walked further after a command that may have changed it.
      item->OnCommand(action);
      return;
    }
}

}  // namespace qor_skin
