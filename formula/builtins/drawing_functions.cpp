/*
 * Turns a drawing call of a formula into points in the draw record that the environment holds for
 * the current object and draw key. Prepare checks the blocks, works out the bars, empties the
 * record and hands both back in a Plan. ApplyStyle then sets width and attrib, except for DRAWGBK,
 * and a loop over the planned bars adds points where the condition holds; the rectangles use the
 * last bar alone and take no condition. The functions return null, so the record is their only
 * result. The second half describes them to the translator: a prototype as text, a registration
 * record and a table row for each.
 */
#include "formula/builtins/drawing_functions.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>

#include "formula/builtins/builtin_values_internal.h"
#include "formula/runtime/environment.h"

using qor_formula::Environment;
using qor_formula::TruncInt;
using qor_formula::ValueAt;

namespace {

// These numbers are stored unchanged in the record's type, so they are part of the data a reader
// of the record sees and cannot be renumbered freely.
enum DrawKind : int32_t {
  kDrawLine = 2,
  kStickLine = 3,
  kDrawText = 4,
  kDrawBackground = 7,
  kRectAbsolute = 13,
  kRectRelative = 14,
  kMoveText = 16,
};

constexpr int32_t kDotLine = 11;
constexpr int32_t kDashLine = 12;

// What a call draws: its record and the bars [from, to); pos = bar - lookback.
struct Plan {
  _DrawInfo* record = nullptr;
  int from = 0;
  int to = 0;
  int lookback = 0;
};

// The common checks, in order: blocks numeric and fitting the time axis, the
// bars to draw, the record of the key; then the record reset to kind.
bool Prepare(void* env, int current, int drawkey, std::initializer_list<const MemBlock*> blocks,
             std::initializer_list<const MemBlock*> counted, bool last_bar_only, int32_t kind,
             Plan& plan) {
  if (!env) return false;
  Environment* e = static_cast<Environment*>(env);
  const int n = e->GetCycleSize();
  // Every block passed in blocks must be usable, but only those in counted can move the first bar.
  // DRAWTEXT relies on the difference for its offset.
  for (const MemBlock* block : blocks)
    if (!qor_formula::IsNumeric(block) || !qor_formula::FitsCount(block, n)) return false;
  // The start is the latest of the look-back, the calculation start and the first valid index of
  // each counted block. With a look-back of 10, a calculation start of 12 and blocks valid from 3
  // and 15, drawing starts at bar 15.
  int s = std::max(e->GetDpOffset(), qor_formula::CalcStart(e));
  for (const MemBlock* block : counted) s = std::max(s, qor_formula::FirstValidIndex(block));
  if (last_bar_only) {
    if (n - 1 < s) return false;
    plan.from = n - 1;
    plan.to = n;
  } else if (current == -1) {
    // When s lies beyond the axis, to becomes s and the range is empty. Prepare still succeeds
    // then, so a whole run with nothing to draw clears the points of the run before, while the
    // one-bar and last-bar branches fail and leave them.
    plan.from = s;
    plan.to = std::max(s, n);
  } else {
    if (current < s || current >= n) return false;
    plan.from = current;
    plan.to = current + 1;
  }
  // Both lookups use find, so a missing object or key is refused and not created. They come before
  // the first write to the record, which is what lets a failed call leave it untouched; a new
  // check belongs above the writes.
  auto draws = e->GetAllDraws().find(e->GetObj());
  if (draws == e->GetAllDraws().end() || !draws->second) return false;
  auto record = draws->second->find(drawkey);
  if (record == draws->second->end()) return false;
  // The plan points into the environment's own map and owns nothing, so it is meant for use within
  // the one call.
  plan.record = &record->second;
  plan.lookback = e->GetDpOffset();
  plan.record->type = kind;
  plan.record->texts.clear();
  plan.record->points.clear();
  return true;
}

// width and attrib from the translator's line style, line type and placement.
void ApplyStyle(_DrawInfo& record, bool text, bool marks_0x20) {
  // Bits 1 to 3 hold the width, with 0 read as 1, and bits 11 to 14 the base of attrib. A style of
  // 0x1806 gives width 3 and attrib 3.
  const int32_t style = record.linestyle;
  record.width = (style >> 1) & 7;
  if (record.width == 0) record.width = 1;
  // With bits 11 to 14 all zero, attrib keeps the value it had: Prepare does not clear it, and the
  // lines below only add bits.
  if (style & 0x7800) record.attrib = (style >> 11) & 15;
  // The mask covers three bits, so the mark is set only when they read exactly 0x20; 0xA0 contains
  // that bit too but does not match.
  if (marks_0x20 && (style & 0xE0) == 0x20) record.attrib |= 0x80;
  if (record.linetype == kDotLine) record.attrib |= 0x100;
  if (record.linetype == kDashLine) record.attrib |= 0x200;
  // Placement takes bits 4 to 6 of attrib, between the style's low four bits and the 0x80 mark. A
  // placement of 4 is replaced first: it adds 0x10 for text and 0x30 otherwise.
  int32_t q = record.placement & 7;
  if (q == 4) q = text ? 1 : 3;
  record.attrib |= q << 4;
}

// Searches before appending, so equal texts share one entry and indexes already stored in points
// stay right. As it runs only for drawn bars, a call that draws nothing leaves texts empty.
int32_t TextIndex(_DrawInfo& record, const char* text) {
  const std::string value(text);
  auto it = std::find(record.texts.begin(), record.texts.end(), value);
  if (it != record.texts.end()) return static_cast<int32_t>(it - record.texts.begin());
  record.texts.push_back(value);
  return static_cast<int32_t>(record.texts.size() - 1);
}

// The shared truth test of the built-ins that take a condition; changing it shifts the drawn bars
// of all of them.
bool Holds(const MemBlock* condition, int i) {
  return qor_formula::IsTrueTolerant(ValueAt(condition, i));
}

// Passes last_bar_only, so current has no effect. All five blocks are counted, which means the
// last bar must not lie before the first valid index of any of them.
void Rectangle(void* env, int current, const MemBlock* left, const MemBlock* top, const MemBlock* right,
               const MemBlock* bottom, const MemBlock* color, int drawkey, int32_t kind) {
  Plan plan;
  if (!Prepare(env, current, drawkey, {left, top, right, bottom, color},
               {left, top, right, bottom, color}, true, kind, plan))
    return;
  ApplyStyle(*plan.record, false, true);
  const int i = plan.from;
  const int32_t data = TruncInt(ValueAt(color, i));
  // Here the first member of a point is a truncated coordinate and not a bar position, so no
  // look-back is subtracted. A left of 10.7 and a top of 20.9 are stored as 10 and 20.0.
  plan.record->points.push_back(
      {TruncInt(ValueAt(left, i)), static_cast<double>(TruncInt(ValueAt(top, i))), data});
  plan.record->points.push_back(
      {TruncInt(ValueAt(right, i)), static_cast<double>(TruncInt(ValueAt(bottom, i))), data});
}

}  // namespace

extern "C" {

void* DRAWTEXT(void* env, int current, const MemBlock* condition, const MemBlock* price, const char* text,
               const MemBlock* offset, int drawkey, int) {
  // Tested before Prepare, which would otherwise already have emptied the record.
  if (!text) return nullptr;
  Plan plan;
  // A null block fails the numeric check, so an absent offset must be kept out of the list. A
  // present one is checked but not counted: bars before its first valid value are still drawn.
  const bool prepared = offset ? Prepare(env, current, drawkey, {condition, price, offset},
                                         {condition, price}, false, kDrawText, plan)
                               : Prepare(env, current, drawkey, {condition, price}, {condition, price},
                                         false, kDrawText, plan);
  if (!prepared) return nullptr;
  _DrawInfo& record = *plan.record;
  ApplyStyle(record, true, true);
  for (int i = plan.from; i < plan.to; ++i) {
    if (!Holds(condition, i)) continue;
    const uint32_t t = static_cast<uint32_t>(TextIndex(record, text));
    // The text index fills the low half and the offset the high half; index 0 with offset 5 gives
    // 0x50000. Only the low 16 bits of the offset survive, and the shift is done unsigned so that
    // a negative offset is well defined: -2 gives 0xFFFE0000. An invalid offset leaves the high
    // half 0.
    uint32_t data = t;
    if (offset && qor_formula::IsValidValue(offset, i))
      data = t | static_cast<uint32_t>(TruncInt(ValueAt(offset, i))) << 16;
    record.points.push_back({i - plan.lookback, ValueAt(price, i), static_cast<int32_t>(data)});
  }
  return nullptr;
}

void* DRAWMOVETEXT(void* env, int current, const MemBlock* condition, const char* text, int drawkey) {
  Plan plan;
  if (!text || !Prepare(env, current, drawkey, {condition}, {condition}, false, kMoveText, plan))
    return nullptr;
  _DrawInfo& record = *plan.record;
  // Not styled as text: a placement of 4 becomes 3 here, where DRAWTEXT makes it 1, and the 0x80
  // mark is not added.
  ApplyStyle(record, false, false);
  for (int i = plan.from; i < plan.to; ++i)
    if (Holds(condition, i)) record.points.push_back({i - plan.lookback, 0.0, TextIndex(record, text)});
  return nullptr;
}

void* STICKLINE(void* env, int current, const MemBlock* condition, const MemBlock* price1,
                const MemBlock* price2, const MemBlock* width, const MemBlock* attribute, int drawkey) {
  Plan plan;
  if (!Prepare(env, current, drawkey, {condition, price1, price2, width, attribute},
               {condition, price1, price2, width, attribute}, false, kStickLine, plan))
    return nullptr;
  _DrawInfo& record = *plan.record;
  ApplyStyle(record, false, true);
  for (int i = plan.from; i < plan.to; ++i) {
    if (!Holds(condition, i)) continue;
    const int pos = i - plan.lookback;
    // The width is truncated before it is scaled: 0.8 gives 0.
    const int32_t scaled = static_cast<int32_t>(static_cast<int64_t>(TruncInt(ValueAt(width, i))) * 100);
    // Each drawn bar adds exactly two neighbouring points, and their data differ in meaning: the
    // first carries the width, the second the attribute. Bar 12 with look-back 10, width 2.7 and
    // attribute 1 gives pos 2 twice, with data 200 and then 1.
    record.points.push_back({pos, ValueAt(price1, i), scaled});
    record.points.push_back({pos, ValueAt(price2, i), TruncInt(ValueAt(attribute, i))});
  }
  return nullptr;
}

void* DRAWLINE(void* env, int current, const MemBlock* condition1, const MemBlock* price1,
               const MemBlock* condition2, const MemBlock* price2, const MemBlock* expand, int drawkey) {
  Plan plan;
  if (!Prepare(env, current, drawkey, {condition1, price1, condition2, price2, expand},
               {condition1, price1, condition2, price2, expand}, false, kDrawLine, plan))
    return nullptr;
  _DrawInfo& record = *plan.record;
  ApplyStyle(record, false, true);
  // Starts and ends alternate, and while a line is open further bars with condition1 are ignored.
  // If condition1 holds at bars 3 and 5 and condition2 at 5 and 8, the points lie at 3, 5, 5 and
  // 8.
  bool waiting = false;
  int32_t start_data = 0;
  for (int i = plan.from; i < plan.to; ++i) {
    const int pos = i - plan.lookback;
    if (waiting) {
      // The end is tested before the start, so a bar can close one line and open the next, but can
      // never close the line it opens itself.
      if (!Holds(condition2, i)) continue;
      record.points.push_back({pos, ValueAt(price2, i), start_data});
      waiting = false;
    }
    if (Holds(condition1, i)) {
      // Kept until the line closes, because the end point repeats the start's value and does not
      // read expand at its own bar.
      start_data = TruncInt(ValueAt(expand, i));
      record.points.push_back({pos, ValueAt(price1, i), start_data});
      waiting = true;
    }
  }
  return nullptr;
}

void* DRAWRECTABS(void* env, int current, const MemBlock* left, const MemBlock* top,
                  const MemBlock* right, const MemBlock* bottom, const MemBlock* color, int drawkey) {
  Rectangle(env, current, left, top, right, bottom, color, drawkey, kRectAbsolute);
  return nullptr;
}

void* DRAWRECTREL(void* env, int current, const MemBlock* left, const MemBlock* top,
                  const MemBlock* right, const MemBlock* bottom, const MemBlock* color, int drawkey) {
  // Stores the same points as DRAWRECTABS; only the kind tells the two apart.
  Rectangle(env, current, left, top, right, bottom, color, drawkey, kRectRelative);
  return nullptr;
}

void* DRAWGBK(void* env, int current, const MemBlock* condition, const char* color, int drawkey, int) {
  Plan plan;
  if (!Prepare(env, current, drawkey, {condition}, {condition}, false, kDrawBackground, plan))
    return nullptr;
  _DrawInfo& record = *plan.record;
  // The colour is stored once per call, even if no bar is drawn, and the points do not refer to
  // it. With a null colour texts stay empty and the record's own colour is kept.
  if (color) {
    record.texts.push_back(color);
    record.color = -1;
  }
  for (int i = plan.from; i < plan.to; ++i)
    if (Holds(condition, i)) record.points.push_back({i - plan.lookback, 0.0, 0});
  return nullptr;
}

}  // extern "C"

namespace qor_formula {

namespace {

using exprfront::kCallArgCount;
using exprfront::kCallCurrent;
using exprfront::kCallDrawKey;
using exprfront::kCallEnv;
using exprfront::kParamConstBlock;
using exprfront::kParamText;
using exprfront::kResultBlock;

// The arguments the translator supplies itself. DRAWTEXT and DRAWGBK add kCallArgCount for the
// extra int that ends their signatures.
constexpr uint32_t kDraw = kCallEnv | kCallCurrent | kCallDrawKey;

// The parameter list is plain text that the compiler does not compare with the function, so a
// change to a signature above must be repeated in its writer.
void WriteDrawText(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name,
                  "void *,int,const void *,const void *,const char *,const void *,int,int");
}
void WriteMoveText(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,const void *,const char *,int");
}
// Shared by STICKLINE, DRAWLINE and both rectangles, which all take five blocks between current
// and the draw key.
void WriteFive(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name,
                  "void *,int,const void *,const void *,const void *,const void *,const void *,int");
}
void WriteBackground(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,const void *,const char *,int,int");
}

// Three arguments are enough because DRAWTEXT accepts a null offset. The parameters are listed in
// the order in which the function takes them.
bool RegistDRAWTEXT(FormulaAPIInfo& r) {
  r.min_args = 3;
  r.max_args = 4;
  return FinishRecord(r, "绘制文字", kDraw | kCallArgCount, kResultBlock,
                      {{"condition", kParamConstBlock, "条件"},
                       {"price", kParamConstBlock, "价格"},
                       {"text", kParamText, "文字"},
                       {"offset", kParamConstBlock, "垂直偏移"}});
}
bool RegistDRAWMOVETEXT(FormulaAPIInfo& r) {
  return FinishRecord(r, "绘制移动文字", kDraw, kResultBlock,
                      {{"condition", kParamConstBlock, "条件"}, {"text", kParamText, "文字"}});
}
bool RegistSTICKLINE(FormulaAPIInfo& r) {
  return FinishRecord(r, "在图形上绘制柱线", kDraw, kResultBlock,
                      {{"condition", kParamConstBlock, "条件"},
                       {"price1", kParamConstBlock, "价格1"},
                       {"price2", kParamConstBlock, "价格2"},
                       {"width", kParamConstBlock, "柱线宽度"},
                       {"attribute", kParamConstBlock, "柱线属性"}});
}
bool RegistDRAWLINE(FormulaAPIInfo& r) {
  return FinishRecord(r, "在图形上绘制直线段", kDraw, kResultBlock,
                      {{"condition1", kParamConstBlock, "条件1"},
                       {"price1", kParamConstBlock, "价格1"},
                       {"condition2", kParamConstBlock, "条件2"},
                       {"price2", kParamConstBlock, "价格2"},
                       {"expand", kParamConstBlock, "延长类型"}});
}
bool Rect(FormulaAPIInfo& r, const char* description) {
  return FinishRecord(r, description, kDraw, kResultBlock,
                      {{"left", kParamConstBlock, "左坐标"},
                       {"top", kParamConstBlock, "上坐标"},
                       {"right", kParamConstBlock, "右坐标"},
                       {"bottom", kParamConstBlock, "下坐标"},
                       {"color", kParamConstBlock, "填充颜色"}});
}
bool RegistDRAWRECTABS(FormulaAPIInfo& r) { return Rect(r, "在图形绝对位置上画矩形"); }
bool RegistDRAWRECTREL(FormulaAPIInfo& r) { return Rect(r, "在图形相对位置上画矩形"); }
// The colour is optional, matching the null test in DRAWGBK.
bool RegistDRAWGBK(FormulaAPIInfo& r) {
  r.min_args = 1;
  r.max_args = 2;
  return FinishRecord(r, "根据条件填充背景区域", kDraw | kCallArgCount, kResultBlock,
                      {{"condition", kParamConstBlock, "绘制条件"}, {"color", kParamText, "填充颜色"}});
}

// clang-format off
constexpr BuiltinEntry kDrawingFunctions[] = {
    {"DRAWTEXT", &WriteDrawText, &RegistDRAWTEXT},
    {"DRAWMOVETEXT", &WriteMoveText, &RegistDRAWMOVETEXT},
    {"STICKLINE", &WriteFive, &RegistSTICKLINE},
    {"DRAWLINE", &WriteFive, &RegistDRAWLINE},
    {"DRAWRECTABS", &WriteFive, &RegistDRAWRECTABS},
    {"DRAWRECTREL", &WriteFive, &RegistDRAWRECTREL},
    {"DRAWGBK", &WriteBackground, &RegistDRAWGBK},
};
// clang-format on

}  // namespace

// Returns the static table itself, which the caller must not free; count must not be null. A new
// built-in needs a row with its name, prototype writer and registration function.
const BuiltinEntry* DrawingFunctions(size_t* count) {
  *count = std::size(kDrawingFunctions);
  return kDrawingFunctions;
}

}  // namespace qor_formula
