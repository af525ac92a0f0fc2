/*
 * Assigns script properties by name: a chain of comparisons picks the field, and the matching
 * value form converts the text for it. The head control tries its own names first and hands the
 * rest to its base class. In the general function the result tells whether the name was known, not
 * whether the value could be read.
 */
#include <string>

#include "skin/controls/qor_control.h"
#include "skin/controls/qor_head_ctrl.h"
#include "skin/script/layout_script.h"
#include "skin/script/script_values_internal.h"

namespace qor_skin {

bool ParseControlProperty(QorControl* c, const mfc::CString& name_text, const mfc::CString& value_text) {
  using namespace script;  // NOLINT: the value forms
  const std::string name = Trim(std::string_view(name_text.GetString(), name_text.GetLength()));
  const std::string value(value_text.GetString(), static_cast<size_t>(value_text.GetLength()));
  if (SameWord(name, "Text")) {
    // The CString is made from a C string, so a decoded {0} ends the text at that point.
    c->Text = mfc::CString(DecodeText(value).c_str());
  } else if (SameWord(name, "BackColor")) {
    c->BackColor = ParseColor(value);
  } else if (SameWord(name, "TextColor")) {
    c->TextColor = ParseColor(value);
  } else if (SameWord(name, "BorderColor")) {
    c->BorderColor = ParseColor(value);
  } else if (SameWord(name, "BorderColorLT")) {
    c->BorderColorLT = ParseColor(value);
  } else if (SameWord(name, "BorderColorRB")) {
    c->BorderColorRB = ParseColor(value);
  } else if (SameWord(name, "Font")) {
    c->Font = ParseFont(value);
  } else if (SameWord(name, "SmallFont")) {
    c->SmallFont = ParseFont(value);
  } else if (SameWord(name, "LargeFont")) {
    c->LargeFont = ParseFont(value);
  } else if (SameWord(name, "TextAlign")) {
    c->TextAlign = ParseAlign(value);
  } else if (SameWord(name, "PixelMode")) {
    c->PixelMode = ParseBool(value);
  } else if (SameWord(name, "Visible")) {
    c->Visible = ParseBool(value);
  } else if (SameWord(name, "Location") || SameWord(name, "Size")) {
    // Text without a digit leaves the control as it was, yet counts as handled because the name is
    // known.
    if (!HasNumber(value)) return true;
    const std::vector<long> n = ParseNumbers(value);
    // ParseNumbers gives at least one number, so n[0] exists. A lone number serves both axes: Size
    // = 50 makes 50 by 50.
    const int a = ClampCoordinate(n[0]);
    const int b = n.size() > 1 ? ClampCoordinate(n[1]) : a;
    if (SameWord(name, "Size"))
      c->Size = mfc::CSize(a, b);
    else
      c->Location = mfc::CPoint(a, b);
  } else {
    return false;
  }
  return true;
}

// The copies made here serve only the comparisons and the three booleans; the base class receives
// the caller's texts unchanged, and its answer is passed on.
bool QorHeadCtrl::ParseProperty(mfc::CString name_text, mfc::CString value) {
  const std::string name = script::Trim(std::string_view(name_text.GetString(), name_text.GetLength()));
  const std::string v(value.GetString(), static_cast<size_t>(value.GetLength()));
  if (script::SameWord(name, "Vertical"))
    Vertical = script::ParseBool(v);
  else if (script::SameWord(name, "UsePixelWidth"))
    UsePixelWidth = script::ParseBool(v);
  else if (script::SameWord(name, "MouseAdjustWidth"))
    MouseAdjustWidth = script::ParseBool(v);
  else
    return QorControl::ParseProperty(name_text, value);
  return true;
}

}  // namespace qor_skin
