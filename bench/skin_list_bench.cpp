// The list and the layout script.
//
// ListFrame: frames per second of the 1000 x 600 sample list (40 rows of 12
// cells, each drawn by the view on DrawCell), against a plain loop making
// the same ExtTextOut calls (the same cells, texts and clipping) on the same
// surface (ListFrame/exttextout: the glyphs alone through our drawing layer,
// a check of what the list costs, no competitor).
//
// LayoutScript: statements per second of a 500-line script building 100
// panels of a button each and setting three properties of every button,
// against building the same tree in code (LayoutScript/code: our controls
// without the script, a check of what the script costs, no competitor).
// LayoutScript/qor/growth: the same script for 400, 1600 and 6400 panels,
// the time from n to 4n and from 4n to 16n (near 4 while linear).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/object/object_manager.h"  // before the control classes: it declares __dso_handle
#include "platform/gdi/window_surface.h"
#include "platform/mfc/dc.h"
#include "skin/controls/qor_button.h"
#include "skin/demo/bare_view_internal.h"
#include "skin/demo/sample_view_internal.h"
#include "skin/draw/memo_dc.h"
#include "skin/list/qor_list_ctrl.h"
#include "skin/script/layout_script.h"

namespace {

using qor_skin::ListCellInfo;

// The top panel, drawing the cells as a view does; it keeps what it drew.
class CellRoot : public qor_skin::QorPanel {
 public:
  CellRoot(IQorPlugin* view, const qor_skin::sample::SampleData* data) : QorPanel(view, 0), data_(data) {}
  bool HandleControlCommand(QorControl* from, qor_skin::ControlCommands::EnumType cmd, win::UINT wParam,
                            int32_t lParam) override {
    if (cmd != qor_skin::ControlCommands::DrawCell)
      return QorPanel::HandleControlCommand(from, cmd, wParam, lParam);
    const ListCellInfo* cell = ListCellInfo::FromId(static_cast<qor_platform::HandleId>(lParam));
    mfc::CDC* dc = mfc::CDC::FromHandle(reinterpret_cast<gdi::HDC>(static_cast<uintptr_t>(wParam)));
    if (cell && dc) {
      data_->DrawCell(dc, *cell);
      if (keep) drawn.push_back(*cell);
    }
    return true;
  }
  bool keep = false;
  std::vector<ListCellInfo> drawn;

 private:
  const qor_skin::sample::SampleData* data_;
};

struct ListFixture {
  ListFixture() : data(1000), root(&view, &data) {
    screen.Attach(gdi::GetDC(nullptr));
    surface = new qor_skin::CMemoDC(&screen, 1000, 600, 0);
    font.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, "宋体");
    old_font = surface->SelectObject(&font);
    root.PluginRect = mfc::CRect(0, 0, 1000, 600);
    qor_skin::sample::BuildSampleView(&root, "list = QorListCtrl(4, 0, fill)", 1000);
    list = static_cast<qor_skin::QorListCtrl*>(root.Find("list", nullptr));
    // 40 whole rows: 600 - header 22 - line 1 - bar 15 leaves 562.
    for (int r = 0; r < 1000; ++r) list->SetRowHeight(r, 14, false);
    list->UpdateScrollbar();
    root.keep = true;
    root.OnDraw(surface);
    root.keep = false;
  }
  ~ListFixture() {
    surface->SelectObject(old_font);
    delete surface;
    gdi::ReleaseDC(nullptr, screen.Detach());
  }
  qor_skin::sample::BareView view;
  qor_skin::sample::SampleData data;
  CellRoot root;
  qor_skin::QorListCtrl* list = nullptr;
  mfc::CDC screen;
  mfc::CFont font;
  mfc::CFont* old_font = nullptr;
  qor_skin::CMemoDC* surface = nullptr;
};

void ListFrameQor(benchmark::State& state) {
  ListFixture f;
  long frames = 0;
  for (auto _ : state) {
    f.root.OnDraw(f.surface);
    ++frames;
  }
  state.counters["cells"] = static_cast<double>(f.root.drawn.size());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void ListFrameExtTextOut(benchmark::State& state) {
  ListFixture f;
  long frames = 0;
  for (auto _ : state) {
    for (const ListCellInfo& cell : f.root.drawn) f.data.DrawCell(f.surface, cell);
    ++frames;
  }
  state.SetLabel("check: the glyphs alone through our ExtTextOut, no competitor");
  state.counters["cells"] = static_cast<double>(f.root.drawn.size());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

constexpr int kPanels = 100;

std::string Script(int panels = kPanels) {
  std::string s;
  for (int i = 0; i < panels; ++i) {
    const std::string n = std::to_string(i);
    s += "p" + n + " = QorPanel(" + n + ", 20, top)\n";
    s += "p" + n + " << b" + n + " = QorButton(" + n + ", 40&20, left, Visible|Enabled|Border)\n";
    s += "b" + n + ".Text = B" + n + "\n";
    s += "b" + n + ".BackColor = 255&0&0\n";
    s += "b" + n + ".Size = 40&20\n";
  }
  return s;
}

void LayoutScriptQor(benchmark::State& state) {
  qor_skin::sample::BareView view;
  const mfc::CString script(Script().c_str());
  for (auto _ : state) {
    qor_skin::QorPanel root(&view, 0);
    root.PluginRect = mfc::CRect(0, 0, 1000, 600);
    qor_skin::RunLayoutScript(&root, script);
    benchmark::DoNotOptimize(root.ControlCount.Get());
  }
  state.counters["statements"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPanels * 5,
                                                    benchmark::Counter::kIsRate);
}

void LayoutScriptGrowth(benchmark::State& state) {
  qor_skin::sample::BareView view;
  const mfc::CString scripts[] = {Script(400).c_str(), Script(1600).c_str(), Script(6400).c_str()};
  double seconds[3] = {0, 0, 0};
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      qor_skin::QorPanel root(&view, 0);
      root.PluginRect = mfc::CRect(0, 0, 1000, 600);
      const auto start = std::chrono::steady_clock::now();
      qor_skin::RunLayoutScript(&root, scripts[k]);
      seconds[k] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  state.counters["growth_4n"] = seconds[1] / seconds[0];
  state.counters["growth_16n"] = seconds[2] / seconds[1];
}

void LayoutScriptCode(benchmark::State& state) {
  qor_skin::sample::BareView view;
  for (auto _ : state) {
    qor_skin::QorPanel root(&view, 0);
    root.PluginRect = mfc::CRect(0, 0, 1000, 600);
    for (int i = 0; i < kPanels; ++i) {
      const std::string n = std::to_string(i);
      auto* p = new qor_skin::QorPanel(nullptr, 1000);
      p->Create(static_cast<unsigned>(i), mfc::CRect(0, 0, 20, 20), qor_skin::DockStyles::Top,
                qor_skin::kStyleDefault);
      p->Name = mfc::CString(("p" + n).c_str());
      root.Insert(p, nullptr);
      auto* b = new qor_skin::QorButton();
      b->Create(static_cast<unsigned>(i), mfc::CRect(0, 0, 40, 20), qor_skin::DockStyles::Left,
                qor_skin::kStyleDefault | qor_skin::kStyleBorder);
      b->Name = mfc::CString(("b" + n).c_str());
      p->Insert(b, nullptr);
      b->Text = mfc::CString(("B" + n).c_str());
      b->BackColor = 0x000000FF;
      b->Size = mfc::CSize(40, 20);
    }
    benchmark::DoNotOptimize(root.ControlCount.Get());
  }
  state.SetLabel("check: the same tree built in code, no competitor");
  state.counters["statements"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPanels * 5,
                                                    benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(ListFrameQor)->Name("ListFrame/qor")->Unit(benchmark::kMillisecond);
BENCHMARK(ListFrameExtTextOut)->Name("ListFrame/exttextout")->Unit(benchmark::kMillisecond);
BENCHMARK(LayoutScriptQor)->Name("LayoutScript/qor")->Unit(benchmark::kMillisecond);
BENCHMARK(LayoutScriptCode)->Name("LayoutScript/code")->Unit(benchmark::kMillisecond);
BENCHMARK(LayoutScriptGrowth)->Name("LayoutScript/qor/growth")->Unit(benchmark::kMillisecond);
