// The raster layer's solid fills, SRCCOPY and SRCAND blits and a 2x nearest
// stretch on 1000 x 600 surfaces, against a plain loop (std::fill, memcpy,
// an AND loop, a nearest loop) and pixman doing the same work on the same
// 32-bit pixels; and a halving stretch in the default BLACKONWHITE mode (the
// AND of each 2 x 2 block) against the plain AND loop. Rates are pixels a
// second (of the source, for the halving).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/qor_platform.h"

namespace {

// Times the same pixel jobs through the gdi layer, through plain loops and, for some jobs, through
// pixman. The gdi cases draw between Surface objects, while the others work on vectors from
// Pixels, which Image wraps where pixman needs an image. Each case builds its buffers before the
// timed loop, repeats one full-size operation inside it, and then hands its pixel count to Done.
// Cases share no pixels, so they can run in any order.
constexpr int kW = 1000, kH = 600;

// A memory DC over a 32-bit bitmap of the given size.
struct Surface {
  gdi::HDC dc;
  gdi::HBITMAP bitmap;
  Surface(int w, int h) {
    dc = gdi::CreateCompatibleDC(nullptr);
    gdi::Bitmap px(w, h);
    // The unsigned multiplications wrap modulo 2^32 and the mask clears the top byte, so a pixel
    // keeps 24 bits of colour: x = 1, y = 0 gives 0x3779B1.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        px.SetPixel(x, y, static_cast<uint32_t>(x * 2654435761u ^ y * 40503u) & 0xFFFFFF);
    bitmap = qor_platform::CreateBitmapFromPixels(px);
    gdi::SelectObject(dc, bitmap);
  }
  ~Surface() {
    // The DC goes first because GDI does not delete a bitmap that is still selected into a DC.
    gdi::DeleteDC(dc);
    gdi::DeleteObject(bitmap);
  }
};

std::vector<uint32_t> Pixels(int w, int h) {
  std::vector<uint32_t> v(static_cast<size_t>(w) * h);
  // The product is cut to its low 32 bits and then masked to 24, so index 1 gives 0x3779B1, as in
  // the first row of a Surface.
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  return v;
}

pixman_image_t* Image(std::vector<uint32_t>& v, int w, int h) {
  // The image borrows the vector's storage, so the vector must neither be resized nor destroyed
  // before the image is released. The stride here is in bytes, 4 for each pixel.
  return pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, v.data(), w * 4);
}

void Done(benchmark::State& state, int64_t pixels) {
  // Call it after the timed loop, when the iteration count is final.
  state.SetItemsProcessed(state.iterations() * pixels);
}

void FillQor(benchmark::State& state) {
  Surface s(kW, kH);
  gdi::HBRUSH brush = gdi::CreateSolidBrush(gdi::RGB(10, 200, 30));
  gdi::RECT r{0, 0, kW, kH};
  for (auto _ : state) {
    gdi::FillRect(s.dc, &r, brush);
    // Makes the compiler treat the written pixels as read, so that it cannot drop or merge the
    // repeated stores.
    benchmark::ClobberMemory();
  }
  gdi::DeleteObject(brush);
  Done(state, int64_t{kW} * kH);
}

void FillLoop(benchmark::State& state) {
  std::vector<uint32_t> v = Pixels(kW, kH);
  for (auto _ : state) {
    // 0x000AC81E is the brush colour of FillQor as x8r8g8b8: 10 is 0A, 200 is C8 and 30 is 1E.
    for (int y = 0; y < kH; ++y) std::fill(v.data() + y * kW, v.data() + (y + 1) * kW, 0x000AC81Eu);
    benchmark::ClobberMemory();
  }
  Done(state, int64_t{kW} * kH);
  state.SetLabel("floor");
}

void FillPixman(benchmark::State& state) {
  std::vector<uint32_t> v = Pixels(kW, kH);
  for (auto _ : state) {
    // pixman_fill counts its stride in 32-bit words, hence kW here and not the kW * 4 of Image.
    pixman_fill(v.data(), kW, 32, 0, 0, kW, kH, 0x000AC81Eu);
    benchmark::ClobberMemory();
  }
  Done(state, int64_t{kW} * kH);
  state.SetLabel("peer");
}

void Blit(benchmark::State& state, gdi::DWORD rop) {
  Surface src(kW, kH), dst(kW, kH);
  for (auto _ : state) {
    gdi::BitBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, rop);
    benchmark::ClobberMemory();
  }
  Done(state, int64_t{kW} * kH);
}
void CopyQor(benchmark::State& state) { Blit(state, gdi::SRCCOPY); }
void AndQor(benchmark::State& state) { Blit(state, gdi::SRCAND); }

void CopyMemcpy(benchmark::State& state) {
  std::vector<uint32_t> src = Pixels(kW, kH), dst = Pixels(kW, kH);
  for (auto _ : state) {
    for (int y = 0; y < kH; ++y) std::memcpy(dst.data() + y * kW, src.data() + y * kW, kW * 4);
    benchmark::ClobberMemory();
  }
  Done(state, int64_t{kW} * kH);
  state.SetLabel("floor");
}

void CopyPixman(benchmark::State& state) {
  std::vector<uint32_t> src = Pixels(kW, kH), dst = Pixels(kW, kH);
  pixman_image_t *s = Image(src, kW, kH), *d = Image(dst, kW, kH);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  Done(state, int64_t{kW} * kH);
  state.SetLabel("peer");
}

void AndLoop(benchmark::State& state) {
  std::vector<uint32_t> src = Pixels(kW, kH), dst = Pixels(kW, kH);
  for (auto _ : state) {
    for (int y = 0; y < kH; ++y) {
      uint32_t* d = dst.data() + y * kW;
      const uint32_t* s = src.data() + y * kW;
      // Only the first pass can change the destination, since ANDing the same source again gives
      // the same result; every pass still loads and stores all the pixels.
      for (int x = 0; x < kW; ++x) d[x] &= s[x];
    }
    benchmark::ClobberMemory();
  }
  Done(state, int64_t{kW} * kH);
  state.SetLabel("floor");
}

// 500 x 300 stretched to 1000 x 600.
void StretchQor(benchmark::State& state) {
  Surface src(kW / 2, kH / 2), dst(kW, kH);
  for (auto _ : state) {
    gdi::StretchBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, kW / 2, kH / 2, gdi::SRCCOPY);
    benchmark::ClobberMemory();
  }
  Done(state, int64_t{kW} * kH);
}

void StretchLoop(benchmark::State& state) {
  std::vector<uint32_t> src = Pixels(kW / 2, kH / 2), dst = Pixels(kW, kH);
  std::vector<int> map(kW);
  // Built before timing, so the inner loop does a lookup and no division. Columns 6 and 7 both
  // read source column 3.
  for (int x = 0; x < kW; ++x) map[x] = x / 2;
  for (auto _ : state) {
    for (int y = 0; y < kH; ++y) {
      // A source row is 500 pixels long, and destination rows 598 and 599 both read row 299.
      const uint32_t* s = src.data() + (y / 2) * (kW / 2);
      uint32_t* d = dst.data() + y * kW;
      for (int x = 0; x < kW; ++x) d[x] = s[map[x]];
    }
    benchmark::ClobberMemory();
  }
  Done(state, int64_t{kW} * kH);
  state.SetLabel("floor");
}

void StretchPixman(benchmark::State& state) {
  std::vector<uint32_t> src = Pixels(kW / 2, kH / 2), dst = Pixels(kW, kH);
  pixman_image_t *s = Image(src, kW / 2, kH / 2), *d = Image(dst, kW, kH);
  pixman_transform_t t;
  // pixman's transform maps destination to source, so doubling the size takes a scale of 0.5. The
  // centre of destination column 7 lands at 7.5 * 0.5 = 3.75, in source column 3, as in
  // StretchLoop.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(s, &t);
  pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  Done(state, int64_t{kW} * kH);
  state.SetLabel("peer");
}

// 1000 x 600 halved into 500 x 300, each pixel the AND of its 2 x 2 block.
void ShrinkQor(benchmark::State& state) {
  Surface src(kW, kH), dst(kW / 2, kH / 2);
  for (auto _ : state) {
    // The AND comes from the stretch mode of the destination DC, which is left at its default;
    // SRCCOPY only says how the reduced pixels are stored.
    gdi::StretchBlt(dst.dc, 0, 0, kW / 2, kH / 2, src.dc, 0, 0, kW, kH, gdi::SRCCOPY);
    benchmark::ClobberMemory();
  }
  // Counts the 600,000 source pixels read, not the 150,000 written, and ShrinkLoop does likewise
  // so that the two rates compare.
  Done(state, int64_t{kW} * kH);
}

void ShrinkLoop(benchmark::State& state) {
  std::vector<uint32_t> src = Pixels(kW, kH), dst = Pixels(kW / 2, kH / 2);
  for (auto _ : state) {
    for (int y = 0; y < kH / 2; ++y) {
      const uint32_t* a = src.data() + (2 * y) * kW;
      const uint32_t* b = a + kW;
      uint32_t* d = dst.data() + y * (kW / 2);
      // Both sizes are even, so the blocks cover the source exactly: the last one, x = 499 and y =
      // 299, reads columns 998 and 999 of rows 598 and 599.
      for (int x = 0; x < kW / 2; ++x) d[x] = a[2 * x] & a[2 * x + 1] & b[2 * x] & b[2 * x + 1];
    }
    benchmark::ClobberMemory();
  }
  Done(state, int64_t{kW} * kH);
  state.SetLabel("floor");
}

}  // namespace

// The part before the slash names the job and the part after it the implementation, so a name
// filter on the first part runs the competing versions together.
BENCHMARK(FillQor)->Name("fill_1000x600/qor");
BENCHMARK(FillLoop)->Name("fill_1000x600/loop");
BENCHMARK(FillPixman)->Name("fill_1000x600/pixman");
BENCHMARK(CopyQor)->Name("bitblt_srccopy_1000x600/qor");
BENCHMARK(CopyMemcpy)->Name("bitblt_srccopy_1000x600/memcpy");
BENCHMARK(CopyPixman)->Name("bitblt_srccopy_1000x600/pixman");
BENCHMARK(AndQor)->Name("bitblt_srcand_1000x600/qor");
BENCHMARK(AndLoop)->Name("bitblt_srcand_1000x600/loop");
BENCHMARK(StretchQor)->Name("stretchblt_2x_1000x600/qor");
BENCHMARK(StretchLoop)->Name("stretchblt_2x_1000x600/loop");
BENCHMARK(StretchPixman)->Name("stretchblt_2x_1000x600/pixman");
BENCHMARK(ShrinkQor)->Name("stretchblt_half_and_1000x600/qor");
BENCHMARK(ShrinkLoop)->Name("stretchblt_half_and_1000x600/loop");
