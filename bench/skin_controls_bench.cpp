// Controls: painting a 1000 x 600 view of 200 controls through the control
// tree (ControlFrame/qor: panels with their clip regions, docking reads,
// properties, style checks) against replaying the drawing calls that one
// frame of it logged, parsed beforehand, on the same surface
// (ControlFrame/replay: the same fills, lines and texts under the same clip
// rectangles, with no tree; our drawing layer, so a check of what the tree
// costs, no competitor). And building 500 controls in a view with
// auto-layout on, every insertion laying the tree out again
// (BuildControls/qor), against auto-layout off and one RecalcLayout at the
// end (BuildControls/once, what a view reaches by switching it off: a check,
// no competitor).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/client/quiet_view.h"
#include "platform/gdi/call_log.h"
#include "platform/gdi/draw_text.h"
#include "platform/mfc/dc.h"
#include "platform/text/code_page.h"
#include "skin/controls/qor_button.h"
#include "skin/controls/qor_head_ctrl.h"
#include "skin/controls/qor_line.h"
#include "skin/controls/qor_panel.h"
#include "skin/controls/qor_splitter.h"
#include "skin/controls/qor_title.h"
#include "skin/draw/memo_dc.h"

namespace {

using qor_skin::DockStyles;
using qor_skin::QorControl;
using qor_skin::QorPanel;

constexpr int kWidth = 1000, kHeight = 600;

// A view the top panel is bound to; nothing is asked of it while painting.
class BenchView : public qor_core::QuietView {
 public:
  com::HRESULT QueryInterface(com::REFIID, void** out) override {
    if (out) *out = nullptr;
    return com::E_NOINTERFACE;
  }
  com::ULONG AddRef() override { return 1; }
  com::ULONG Release() override { return 1; }
};

// The surface both cases draw on, in a face of fixed metrics.
struct Surface {
  Surface() {
    bitmap.CreateBitmap(8, 8, 1, 32, nullptr);
    target.CreateCompatibleDC(nullptr);
    target.SelectObject(&bitmap);
    dc = std::make_unique<qor_skin::CMemoDC>(&target, kWidth, kHeight, 0x00FFFFFF);
    font.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, "Qor Test");
  }
  mfc::CBitmap bitmap;
  mfc::CDC target;
  mfc::CFont font;
  std::unique_ptr<qor_skin::CMemoDC> dc;
};

template <typename T>
T* Add(T* c, QorPanel* into, DockStyles::EnumType dock, int size,
       unsigned style = qor_skin::kStyleDefault) {
  c->Create(0, mfc::CRect(0, 0, size, size), dock, style);
  into->Insert(c, nullptr);
  return c;
}

// 200 controls: a tool bar of 40 buttons, a header of 10 sort titles with
// their splitters, a side panel of 60 bordered cells, a splitter, and a
// body of 37 rows with a line under each (and the five panels).
std::unique_ptr<QorPanel> MakeTree(BenchView* view, const mfc::CFont* font, int* count) {
  auto top = std::make_unique<QorPanel>(view, 0);
  top->AutoLayout = false;
  top->PluginRect = mfc::CRect(0, 0, kWidth, kHeight);
  top->BackColor = 0x00202020;
  int n = 1;
  auto dress = [&](QorControl* c, const char* text, gdi::COLORREF back) {
    c->Text = text;
    c->BackColor = back;
    c->TextColor = 0x00E0E0E0;
    c->SmallFont = font;
    c->BorderColor = 0x00808080;
    ++n;
  };
  auto* bar = Add(new QorPanel(), top.get(), DockStyles::Top, 24);
  dress(bar, "", 0x00303030);
  for (int i = 0; i < 40; ++i) {
    auto* b = Add(new qor_skin::QorButton(), bar, DockStyles::Left, 25);
    dress(b, "Tool", 0x00403020);
    b->NormalBackColor = b->HoverBackColor = 0x00403020;
    b->NormalTextColor = b->HoverTextColor = 0x00E0E0E0;
  }
  auto* header = Add(new qor_skin::QorHeadCtrl(), top.get(), DockStyles::Top, 20);
  dress(header, "", 0x00400000);
  for (int i = 0; i < 10; ++i) {
    auto* t = new qor_skin::QorSortTitle();
    dress(t, "Column", 0x00400000);
    t->State = i % 3 - 1;
    header->InsertColumn(t, 90);
    ++n;  // its splitter
  }
  auto* side = Add(new QorPanel(), top.get(), DockStyles::Left, 160);
  dress(side, "", 0x00282828);
  for (int i = 0; i < 60; ++i) {
    auto* cell =
        Add(new QorControl(), side, DockStyles::Top, 9, qor_skin::kStyleDefault | qor_skin::kStyleBorder);
    dress(cell, "Cell", i % 2 ? 0x00303030 : 0x00383838);
    cell->TextAlign = i % 3;
  }
  auto* split = Add(new qor_skin::QorSplitter(), top.get(), DockStyles::Left, 2);
  dress(split, "", 0x00808080);
  auto* body = Add(new QorPanel(), top.get(), DockStyles::Fill, 0);
  dress(body, "", 0x00102040);
  for (int i = 0; i < 37; ++i) {
    auto* row = Add(new QorControl(), body, DockStyles::Top, 14);
    dress(row, "SH600000  10.25  +1.25%  1234567", 0x00202020);
    row->TextAlign = 0;
    body->InsertLine(0x00505050, DockStyles::Top, 1);
    ++n;
  }
  top->RecalcLayout();
  *count = n;
  return top;
}

// One logged call of a frame, ready to replay.
struct Op {
  enum Kind { kFill, kLine, kText } kind;
  win::RECT rect;  // a fill's or a text's rectangle; a line's two points
  gdi::COLORREF color;
  std::string text;
  win::UINT format;
  int clip;  // index into the clip regions
};

gdi::COLORREF ParseColor(const std::string& line, const std::string& key) {
  const size_t at = line.find(key + "#");
  if (at == std::string::npos) return 0;
  const unsigned rgb =
      static_cast<unsigned>(std::strtoul(line.substr(at + key.size() + 1, 6).c_str(), nullptr, 16));
  return gdi::RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// "(a,b,c,d)" or "(a,b)-(c,d)" after `key`.
win::RECT ParseFour(const std::string& line, const std::string& key) {
  win::RECT r{};
  const size_t at = line.find(key);
  if (at == std::string::npos) return r;
  std::sscanf(line.c_str() + at + key.size(), "(%d,%d,%d,%d)", &r.left, &r.top, &r.right, &r.bottom);
  return r;
}

// The calls a frame of the tree logged.
std::vector<Op> LogFrame(QorPanel* top, Surface& s, std::vector<win::RECT>* clips) {
  auto log = std::make_shared<qor_platform::CallLog>();
  qor_platform::SetDcCallLog(s.dc->m_hDC, log);
  top->OnDraw(s.dc.get());
  qor_platform::SetDcCallLog(s.dc->m_hDC, nullptr);
  std::vector<Op> ops;
  std::map<std::tuple<int, int, int, int>, int> clip_index;
  for (const std::string& line : log->Lines()) {
    Op op{};
    if (line.rfind("ExtTextOut", 0) == 0 && line.find("OPAQUE") != std::string::npos) {
      op.kind = Op::kFill;
      op.rect = ParseFour(line, "rect=");
      op.color = ParseColor(line, "bk=OPAQUE ");
    } else if (line.rfind("LineTo", 0) == 0) {
      op.kind = Op::kLine;
      std::sscanf(line.c_str(), "LineTo (%d,%d)-(%d,%d)", &op.rect.left, &op.rect.top, &op.rect.right,
                  &op.rect.bottom);
      op.color = ParseColor(line, "pen=SOLID 1 ");
    } else if (line.rfind("DrawText", 0) == 0) {
      op.kind = Op::kText;
      op.rect = ParseFour(line, "rect=");
      op.color = ParseColor(line, "color=");
      const size_t open = line.find(" \"");
      op.text = qor_platform::Utf8ToGbk(line.substr(open + 2, line.find('"', open + 2) - open - 2));
      const size_t fmt_at = line.find("fmt=") + 4;
      const std::string fmt = line.substr(fmt_at, line.find(' ', fmt_at) - fmt_at) + "|";
      op.format = 0;
      for (size_t from = 0, bar; (bar = fmt.find('|', from)) != std::string::npos; from = bar + 1) {
        const std::string flag = fmt.substr(from, bar - from);
        if (flag == "CENTER") op.format |= gdi::DT_CENTER;
        if (flag == "RIGHT") op.format |= gdi::DT_RIGHT;
        if (flag == "VCENTER") op.format |= gdi::DT_VCENTER;
        if (flag == "SINGLELINE") op.format |= gdi::DT_SINGLELINE;
      }
    } else {
      continue;
    }
    const win::RECT c = ParseFour(line, "clip=");
    const auto key = std::make_tuple(c.left, c.top, c.right, c.bottom);
    auto it = clip_index.find(key);
    if (it == clip_index.end()) {
      it = clip_index.emplace(key, static_cast<int>(clips->size())).first;
      clips->push_back(c);
    }
    op.clip = it->second;
    ops.push_back(op);
  }
  return ops;
}

std::vector<gdi::COLORREF> Pixels(mfc::CDC* dc) {
  std::vector<gdi::COLORREF> out;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) out.push_back(dc->GetPixel(x, y));
  return out;
}

void ControlFrameQor(benchmark::State& state) {
  Surface s;
  BenchView view;
  int count = 0;
  std::unique_ptr<QorPanel> top = MakeTree(&view, &s.font, &count);
  long frames = 0;
  for (auto _ : state) {
    top->OnDraw(s.dc.get());
    ++frames;
  }
  state.counters["controls"] = count;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(ControlFrameQor)->Name("ControlFrame/qor")->Unit(benchmark::kMillisecond);

void ControlFrameReplay(benchmark::State& state) {
  Surface s;
  BenchView view;
  int count = 0;
  std::unique_ptr<QorPanel> top = MakeTree(&view, &s.font, &count);
  std::vector<win::RECT> clip_rects;
  const std::vector<Op> ops = LogFrame(top.get(), s, &clip_rects);
  std::vector<std::unique_ptr<mfc::CRgn>> clips;
  for (const win::RECT& r : clip_rects) {
    clips.push_back(std::make_unique<mfc::CRgn>());
    clips.back()->CreateRectRgnIndirect(&r);
  }
  std::map<gdi::COLORREF, std::unique_ptr<mfc::CPen>> pens;
  for (const Op& op : ops)
    if (op.kind == Op::kLine && !pens.count(op.color))
      pens[op.color] = std::make_unique<mfc::CPen>(gdi::PS_SOLID, 1, op.color);
  mfc::CDC* dc = s.dc.get();
  dc->SelectObject(&s.font);
  dc->SetBkMode(gdi::TRANSPARENT);
  auto replay = [&] {
    int clip = -1;
    for (const Op& op : ops) {
      if (op.clip != clip) {
        dc->SelectClipRgn(clips[static_cast<size_t>(op.clip)].get());
        clip = op.clip;
      }
      switch (op.kind) {
        case Op::kFill: dc->FillSolidRect(&op.rect, op.color); break;
        case Op::kLine:
          dc->SelectObject(pens[op.color].get());
          dc->MoveTo(op.rect.left, op.rect.top);
          dc->LineTo(op.rect.right, op.rect.bottom);
          break;
        case Op::kText: {
          win::RECT r = op.rect;
          dc->SetTextColor(op.color);
          dc->DrawText(op.text.c_str(), static_cast<int>(op.text.size()), &r, op.format);
          break;
        }
      }
    }
    dc->SelectClipRgn(nullptr);
  };
  // The replay must draw the frame the tree drew.
  const std::vector<gdi::COLORREF> drawn = Pixels(dc);
  dc->FillSolidRect(0, 0, kWidth, kHeight, 0x00FFFFFF);
  replay();
  if (Pixels(dc) != drawn) {
    state.SkipWithError("the replay draws another picture");
    return;
  }
  state.SetLabel("check: the drawing calls alone, no tree, no competitor");
  long frames = 0;
  for (auto _ : state) {
    replay();
    ++frames;
  }
  state.counters["calls"] = static_cast<double>(ops.size());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(ControlFrameReplay)->Name("ControlFrame/replay")->Unit(benchmark::kMillisecond);

constexpr int kBuilt = 500;

// 500 controls: 50 panels docked top, each with 9 children across.
void Build(QorPanel* top) {
  for (int p = 0; p < kBuilt / 10; ++p) {
    auto* row = Add(new QorPanel(), top, DockStyles::Top, 12);
    for (int i = 0; i < 9; ++i)
      Add(new QorControl(), row, i == 8 ? DockStyles::Fill : DockStyles::Left, 40);
  }
}

void BuildControlsQor(benchmark::State& state) {
  BenchView view;
  for (auto _ : state) {
    QorPanel top(&view, 0);
    top.PluginRect = mfc::CRect(0, 0, kWidth, kHeight);
    Build(&top);
    benchmark::DoNotOptimize(top.ControlCount.Get());
  }
}
BENCHMARK(BuildControlsQor)->Name("BuildControls/qor")->Unit(benchmark::kMillisecond);

void BuildControlsOnce(benchmark::State& state) {
  BenchView view;
  state.SetLabel("check: auto-layout off, no competitor");
  for (auto _ : state) {
    QorPanel top(&view, 0);
    top.PluginRect = mfc::CRect(0, 0, kWidth, kHeight);
    top.AutoLayout = false;
    Build(&top);
    top.RecalcLayout();
    benchmark::DoNotOptimize(top.ControlCount.Get());
  }
}
BENCHMARK(BuildControlsOnce)->Name("BuildControls/once")->Unit(benchmark::kMillisecond);

}  // namespace
