/*
 * Sends a GBK face name to the test face or one of two installed families, and pairs those two as
 * each other's fallback.
 */
#include "platform/gdi/font_table.h"

#include "platform/text/dbcs.h"

namespace qor_platform {

namespace {

constexpr char kSongFamily[] = "AR PL UMing CN";
constexpr char kHeiFamily[] = "WenQuanYi Micro Hei";

}  // namespace

std::string FontFamilyFor(std::string_view face_gbk) {
  if (GbkEqualNoCase(face_gbk, kTestFace)) return kTestFace;
  if (face_gbk == "宋体" || GbkEqualNoCase(face_gbk, "SimSun")) return kSongFamily;
  return kHeiFamily;
}

std::string FallbackFamilyFor(std::string_view family) {
  if (family == kTestFace) return kTestFace;
  // A family outside the table gets kSongFamily.
  return family == kSongFamily ? kHeiFamily : kSongFamily;
}

}  // namespace qor_platform
