// A drawn picture against its reference PNG in the source tree, for the
// scene tests. QOR_UPDATE_SCENE=1 first writes the drawn picture as the new
// reference (look at it before committing it).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/png.h"

namespace qor_test {

// Reads the reference at `path` into *want; fails unless it reads and has the
// drawn picture's size.
inline ::testing::AssertionResult LoadReferencePicture(const gdi::Bitmap& drawn, const std::string& path,
                                                       gdi::Bitmap* want) {
  std::string error;
  if (std::getenv("QOR_UPDATE_SCENE") && !qor_platform::WritePngFile(drawn, path, &error))
    return ::testing::AssertionFailure() << "cannot write " << path << ": " << error;
  if (!qor_platform::ReadPngFile(path, want, &error))
    return ::testing::AssertionFailure() << "cannot read " << path << ": " << error;
  if (want->width() != drawn.width() || want->height() != drawn.height())
    return ::testing::AssertionFailure()
           << path << " is " << want->width() << "x" << want->height() << ", the picture drawn "
           << drawn.width() << "x" << drawn.height();
  return ::testing::AssertionSuccess();
}

// The pixels of two pictures of one size that differ in the bits of `mask`.
inline int CountDifferingPixels(const gdi::Bitmap& a, const gdi::Bitmap& b, uint32_t mask = 0xFFFFFFFF) {
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differing += ((a.GetPixel(x, y) ^ b.GetPixel(x, y)) & mask) != 0;
  return differing;
}

// Expects the drawn picture to equal the reference in the bits of `mask`; on
// a difference the drawn picture is written to the test temporary folder.
inline void ExpectMatchesReferencePicture(const gdi::Bitmap& drawn, const std::string& path,
                                          uint32_t mask = 0xFFFFFFFF) {
  gdi::Bitmap want(0, 0);
  ASSERT_TRUE(LoadReferencePicture(drawn, path, &want));
  const int differing = CountDifferingPixels(drawn, want, mask);
  EXPECT_EQ(differing, 0) << "pixels that differ from " << path;
  if (differing == 0) return;
  const std::string got = ::testing::TempDir() + path.substr(path.find_last_of('/') + 1) + ".got.png";
  std::string error;
  if (qor_platform::WritePngFile(drawn, got, &error)) ADD_FAILURE() << "the picture drawn is in " << got;
}

}  // namespace qor_test
