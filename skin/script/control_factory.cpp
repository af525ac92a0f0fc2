/*
 * Turns the text of a call, such as QorButton(7, 80&20, left), into a new control. The text is
 * split into a class name and arguments; the name picks the constructor, and the arguments, read
 * by position, go to Create in one step. A missing argument takes a default, so empty parentheses
 * are enough. Naming the control and placing it in a panel are left to the caller.
 */
#include <cstdlib>
#include <string>

#include "skin/controls/qor_button.h"
#include "skin/controls/qor_head_ctrl.h"
#include "skin/controls/qor_line.h"
#include "skin/controls/qor_panel.h"
#include "skin/controls/qor_splitter.h"
#include "skin/controls/qor_title.h"
#include "skin/controls/qor_wnd_box.h"
#include "skin/list/qor_list_ctrl.h"
#include "skin/script/layout_script.h"
#include "skin/script/script_values_internal.h"
#include "skin/scroll/qor_scrollbar.h"

namespace qor_skin {

namespace {

QorControl* NewOf(const std::string& name) {
  if (name == "QorControl") return new QorControl();
  if (name == "QorPanel") return new QorPanel(nullptr, 1000);
  if (name == "QorLine") return new QorLine();
  if (name == "QorSplitter") return new QorSplitter();
  if (name == "QorTitle") return new QorTitle();
  if (name == "QorSortTitle") return new QorSortTitle();
  if (name == "QorButton") return new QorButton();
  if (name == "QorScrollbar") return new QorScrollbar();
  if (name == "QorHeadCtrl") return new QorHeadCtrl();
  if (name == "QorListCtrl") return new QorListCtrl();
  if (name == "QorWndBox") return new QorWndBox();
  return nullptr;
}

}  // namespace

QorControl* CreateControl(const mfc::CString& text) {
  const script::Call call = script::ParseCall(std::string_view(text.GetString(), text.GetLength()));
  QorControl* control = NewOf(call.name);
  if (!control) return nullptr;
  const auto& a = call.args;
  const unsigned id = a.size() > 0 ? static_cast<unsigned>(std::strtol(a[0].c_str(), nullptr, 10)) : 0;
  // An argument left empty is not a missing one: in QorButton(1,,left) the rectangle text reads as
  // the single number 0 and gives (0, 0, 0, 0), not 100 by 100.
  const mfc::CRect rect = a.size() > 1 ? script::ParseRect(a[1]) : mfc::CRect(0, 0, 100, 100);
  const DockStyles::EnumType dock = a.size() > 2 ? script::ParseDock(a[2]) : DockStyles::None;
  const unsigned style = a.size() > 3 ? script::ParseStyleWords(a[3]) : kStyleDefault;
  control->Create(id, rect, dock, style);
  return control;
}

}  // namespace qor_skin
