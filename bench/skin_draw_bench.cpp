// Rich text against plain text: a 1280 x 800 surface of 60 x 12 cells, each
// drawn by QorDraw::DrawRichText from a text with 2 or 3 tags
// (RichTextFrame/qor), against ExtTextOut of the same texts without their
// tags in the same cells with the same clipping (RichTextFrame/exttextout:
// the glyphs alone through our drawing layer, a check of what the markup
// costs, no competitor). Both draw in 宋体 -12 on the same surface;
// "fps" is frames per second, "allocs" the heap allocations per frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/mfc/dc.h"
#include "skin/draw/memo_dc.h"
#include "skin/draw/qor_draw.h"

namespace {

std::atomic<long> g_allocations{0};

constexpr int kWidth = 1280, kHeight = 800, kRows = 60, kColumns = 12;

struct Cell {
  std::string rich;
  std::string plain;
};

std::vector<Cell> MakeCells() {
  std::vector<Cell> cells;
  for (int i = 0; i < kRows * kColumns; ++i) {
    const std::string price = std::to_string(10 + i % 90) + "." + std::to_string(10 + i % 89);
    const std::string change = (i % 3 ? "+" : "-") + std::to_string(i % 10) + ".25%";
    if (i % 2)
      cells.push_back({"<*c=0000FF*>" + price + "<*c*> " + change, price + " " + change});
    else
      cells.push_back({"<*c=00C000*><*b*>" + change + "<*b=0*> 手", change + " 手"});
  }
  return cells;
}

// The surface both cases draw on.
struct Surface {
  Surface() {
    bitmap.CreateBitmap(8, 8, 1, 32, nullptr);
    target.CreateCompatibleDC(nullptr);
    target.SelectObject(&bitmap);
    dc = new qor_skin::CMemoDC(&target, kWidth, kHeight, 0x00FFFFFF);
    font.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, "宋体");
    old = dc->SelectObject(&font);
    dc->SetBkMode(gdi::TRANSPARENT);
  }
  ~Surface() {
    dc->SelectObject(old);
    delete dc;
  }
  mfc::CBitmap bitmap;
  mfc::CDC target;
  mfc::CFont font;
  mfc::CFont* old = nullptr;
  qor_skin::CMemoDC* dc = nullptr;
};

win::RECT CellRect(int i) {
  const int w = kWidth / kColumns, h = kHeight / kRows;
  const int x = (i % kColumns) * w, y = (i / kColumns) * h;
  return win::RECT{x, y, x + w, y + h};
}

template <typename Draw>
void RunFrames(benchmark::State& state, Draw draw) {
  long frames = 0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    draw();
    ++frames;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["allocs"] =
      frames ? static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames) : 0;
}

void RichTextFrameQor(benchmark::State& state) {
  Surface s;
  const std::vector<Cell> cells = MakeCells();
  RunFrames(state, [&] {
    for (size_t i = 0; i < cells.size(); ++i) {
      const win::RECT r = CellRect(static_cast<int>(i));
      qor_skin::QorDraw::DrawRichText(s.dc, &r, cells[i].rich.c_str(), mfc::CRect(), 0, 100);
    }
  });
}
BENCHMARK(RichTextFrameQor)->Name("RichTextFrame/qor")->Unit(benchmark::kMillisecond);

void RichTextFrameExtTextOut(benchmark::State& state) {
  Surface s;
  const std::vector<Cell> cells = MakeCells();
  state.SetLabel("check: the glyphs alone through our ExtTextOut, no competitor");
  RunFrames(state, [&] {
    for (size_t i = 0; i < cells.size(); ++i) {
      const win::RECT r = CellRect(static_cast<int>(i));
      s.dc->ExtTextOut(r.left, r.top, gdi::ETO_CLIPPED, &r, cells[i].plain.c_str(),
                       static_cast<win::UINT>(cells[i].plain.size()), nullptr);
    }
  });
}
BENCHMARK(RichTextFrameExtTextOut)->Name("RichTextFrame/exttextout")->Unit(benchmark::kMillisecond);

}  // namespace

// Counts every allocation of the process while the benchmarks run. GCC
// takes the malloc and free inside the replaced operators for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
