/*
 * Computes deterministic quotes and builds the control tree that shows them. No quote is stored:
 * Value derives each number from the record index, while order_ maps a displayed row to a record
 * and is all that Sort rearranges. CellText and DrawCell take a row, not a record, and go through
 * that map. BuildSampleView runs the layout script first, because the columns, menu and tabs it
 * adds hang on controls the script has to create.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/object/object_manager.h"  // before the control classes: it declares __dso_handle
#include "platform/file/read_whole_file.h"
#include "skin/controls/qor_head_ctrl.h"
#include "skin/controls/qor_title.h"
#include "skin/demo/sample_view_internal.h"
#include "skin/script/layout_script.h"
#include "skin/style/qor_style_mgr.h"

namespace qor_skin::sample {

namespace {

// Indexed by the same column numbers as kWidths and the cases in Value, so the three must change
// together.
const char* const kTitles[kColumns] = {"代码", "名称", "最新", "涨跌",   "涨幅%",  "开盘",
                                       "最高", "最低", "昨收", "成交量", "成交额", "换手%"};
const char* const kNames[] = {"浦发银行", "白云机场", "东风汽车", "中国国贸", "首创股份",
                              "上海机场", "包钢股份", "华能国际", "皖通高速", "华夏银行"};
// The widths add up to 930, which fits the 1000-pixel view.
const int kWidths[kColumns] = {70, 90, 70, 70, 70, 70, 70, 70, 70, 100, 110, 70};

}  // namespace

SampleData::SampleData(int records) {
  for (int i = 0; i < records; ++i) order_.push_back(i);
}

// Prices are in hundredths and change is in tenths of a percent, from -100 to 100, so last stays
// within 10% of close. Record 0 has close 500 and change -100, giving last 450, column 3 = -50 and
// column 4 = -1000, shown as -10.00.
long long SampleData::Value(int record, int column) const {
  const long long close = 500 + (record * 7919) % 4500;  // hundredths
  const long long change = ((record * 104729) % 201) - 100;
  const long long last = close + close * change / 1000;
  switch (column) {
    case 0: return 600000 + record;
    case 2: return last;
    case 3: return last - close;
    case 4: return (last - close) * 10000 / close;
    case 5: return close + (record % 13) - 6;
    case 6: return std::max(last, close) + record % 17;
    case 7: return std::min(last, close) - record % 11;
    case 8: return close;
    case 9: return 1000 + (record * 7127) % 900000;
    case 10: return (1000 + (record * 7127) % 900000) * last;
    case 11: return (record * 31) % 2000;
    // Reached by column 1, whose value is an index into the ten names; sorting that column
    // therefore orders by index, not by text.
    default: return record % 10;
  }
}

std::string SampleData::CellText(int row, int column) const {
  if (row < 0 || row >= Records()) return std::string();
  const int record = order_[static_cast<size_t>(row)];
  const long long v = Value(record, column);
  char text[48];
  switch (column) {
    case 0: std::snprintf(text, sizeof text, "%06lld", v); break;
    case 1: return kNames[v % 10];
    case 9: std::snprintf(text, sizeof text, "%lld", v); break;
    // The amount is hundredths times volume, so dividing by 1e6 shows it in units of ten thousand.
    case 10: std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v) / 1e6); break;
    default:
      // The sign is printed separately because integer division would lose it: -50 gives 0 for the
      // whole part, and must read -0.50.
      std::snprintf(text, sizeof text, "%s%lld.%02lld", v < 0 ? "-" : "", (v < 0 ? -v : v) / 100,
                    (v < 0 ? -v : v) % 100);
  }
  return text;
}

void SampleData::Sort(int column, int state) {
  // Going back to code order first makes the result independent of earlier sorts, and the stable
  // sort then keeps equal values in code order in both directions. State 0 or an unknown column
  // stops here.
  std::sort(order_.begin(), order_.end());
  if (state == 0 || column < 0 || column >= kColumns) return;
  std::stable_sort(order_.begin(), order_.end(), [this, column, state](int a, int b) {
    return state > 0 ? Value(a, column) < Value(b, column) : Value(a, column) > Value(b, column);
  });
}

void SampleData::DrawCell(mfc::CDC* dc, const ListCellInfo& cell) const {
  const std::string text = CellText(cell.record, cell.column);
  const win::RECT clip{cell.cell_left, cell.cell_top, cell.cell_right, cell.cell_bottom};
  const mfc::CSize size = dc->GetTextExtent(text.c_str(), static_cast<int>(text.size()));
  // Code and name start 3 pixels from the left edge; the other columns end 3 pixels from the
  // right.
  const int x = cell.column <= 1 ? clip.left + 3 : clip.right - 3 - static_cast<int>(size.cx);
  const int y = clip.top + (clip.bottom - clip.top - static_cast<int>(size.cy)) / 2;
  // The list names the row; the change is of the record shown there.
  const bool in_range = cell.record >= 0 && cell.record < Records();
  // Columns 2 to 4 share the sign of column 3, so a row's price cells get one colour; the rest
  // count as unchanged.
  const long long change = in_range && cell.column >= 2 && cell.column <= 4
                               ? Value(order_[static_cast<size_t>(cell.record)], 3)
                               : 0;
  // COLORREF holds blue, green, red from the high byte down, so 0x004040FF is a red and 0x0000FFFF
  // is yellow.
  dc->SetTextColor(cell.column == 1 ? 0x0000FFFF
                   : change > 0     ? 0x004040FF
                   : change < 0     ? 0x0000C000
                                    : 0x00E0E0E0);
  dc->SetBkMode(gdi::TRANSPARENT);
  dc->ExtTextOut(x, y, gdi::ETO_CLIPPED, &clip, text.c_str(), static_cast<win::UINT>(text.size()),
                 nullptr);
}

// Each block is skipped when the script made no such control, leaving its member null, so callers
// check before use.
SampleView BuildSampleView(QorPanel* root, const mfc::CString& script, int records) {
  RunLayoutScript(root, script);
  SampleView view;
  view.list = static_cast<QorListCtrl*>(root->Find("list", "QorListCtrl"));
  if (view.list) {
    view.list->BackColor = QorStyleMgr::GetInstance()->GetColor("PLUG_BGCOLOR");
    QorHeadCtrl* head = view.list->GetHeadCtrl();
    head->ControlRect = mfc::CRect(0, 0, 22, 22);
    for (int c = 0; c < kColumns; ++c) {
      auto* title = new QorSortTitle();
      title->Create(static_cast<unsigned>(100 + c), mfc::CRect(0, 0, kWidths[c], 22), DockStyles::Left,
                    kStyleDefault);
      title->Text = kTitles[c];
      head->InsertColumn(title, kWidths[c]);
    }
    view.list->TotalRecords = records;
  }
  if (auto* bar = static_cast<QorPanel*>(root->Find("bar", "QorPanel"))) {
    view.menu = new QorMenuButton();
    view.menu->Create(14, mfc::CRect(0, 0, 110, 40), DockStyles::Right, kStyleDefault | kStyleBorder);
    // The "-" entry takes an index like the others, which puts the last item at 3.
    for (const char* text : {"日线", "周线", "-", "月线"}) {
      QorMenuItem item;
      item.text = text;
      item.command.path = ".";
      item.command.function = "OnCommand_Period";
      view.menu->Items.push_back(item);
    }
    view.menu->ToolTip().SetTipText("切换周期\r\n点击右侧箭头选择");
    bar->Insert(view.menu, nullptr);
  }
  if (auto* body = static_cast<QorPanel*>(root->Find("body", "QorPanel"))) {
    view.tabs = new QorTabCtrl();
    view.tabs->Create(5, mfc::CRect(0, 0, 24, 24), DockStyles::Bottom, kStyleDefault);
    body->Insert(view.tabs, body->Find("list", nullptr));
    int id = 0;
    for (const char* text : {"沪深A股", "上证A股", "深证A股", "创业板", "自选股"})
      view.tabs->InsertTabs(text, DockStyles::Left, static_cast<win::UINT>(id++), false, 90);
  }
  // The controls added above came after the script ran, so positions are worked out again here.
  root->RecalcLayout();
  return view;
}

// An empty file gives the same result as an unreadable one, and text after a NUL byte is dropped.
mfc::CString ReadScript(const std::string& path) {
  std::string text;
  if (!qor_platform::ReadWholeFile(path, &text, 1 << 20)) return mfc::CString();
  return mfc::CString(text.c_str());
}

}  // namespace qor_skin::sample
