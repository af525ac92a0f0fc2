// Invalid values in per-bar code. A whole-series operator computes from the
// first bar where every input block holds a valid value, and not before the
// calculation start; earlier bars keep the invalid value, later ones are
// computed from the numbers the inputs hold. Per-bar code keeps, for every
// value an operator computes, the blocks it reads (as marks) and whether the
// calculation start applies, and tests them where the value is stored or
// tested. The marks are resolved when the loop over all bars is written, as
// only then is it known which blocks the loop writes.
#include "exprfront/codegen/lua_text_internal.h"
#include "exprfront/codegen/text_builder_internal.h"

namespace exprfront {

namespace {

constexpr char kBlockMark = '\x02';  // never in generated text: control bytes are escaped

// The first tests of a loop are locals, the rest slots of one table: the
// chunk's locals and an expression's registers share LuaJIT's limits.
constexpr int kLocalTests = 24;

bool IsSeries(uint16_t flags) { return (flags & kKindMask) == kKindSeries; }

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The mark of the block a text names, empty when the text is not one name.
std::string BlockMark(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (end - begin >= 2 && text[begin] == '(' && text[end - 1] == ')') ++begin, --end;
  if (begin == end || (text[begin] >= '0' && text[begin] <= '9')) return std::string();
  for (size_t i = begin; i < end; ++i)
    if (!IsNameChar(text[i])) return std::string();
  return kBlockMark + text.substr(begin, end - begin) + kBlockMark;
}

}  // namespace

std::set<std::string> TextBuilder::OperandValidity(const SemValue& value) const {
  if (value.recipe) return value.recipe->valid;
  if (IsSeries(value.flags)) {
    std::string mark = BlockMark(value.text);
    if (!mark.empty()) return {mark};
  }
  return {};
}

std::string TextBuilder::ValidityText(const std::set<std::string>& valid) {
  std::string text;
  for (const std::string& test : valid) text += (text.empty() ? "" : " and ") + test;
  if (!text.empty()) usesValidity = true;
  return text;
}

std::string TextBuilder::Guarded(const SemValue& value, const std::string& barText) {
  const BarRecipe* recipe = value.recipe.get();
  // Only what an operator computes: a block read at the bar already holds
  // the invalid value where it has none.
  if (!recipe || recipe->valid.empty() ||
      (recipe->kind != BarRecipe::kOperator && recipe->kind != BarRecipe::kMinus &&
       recipe->kind != BarRecipe::kPercent))
    return barText;
  if (ReadsCallSlot(recipe->valid))
    return "(" + std::string(kKeepHelper) + "(" + BarValue(value) + ") and " +
           ValidityText(recipe->valid) + " and " + kKeptValue + " or " + kInvalidValue + ")";
  return "(" + ValidityText(recipe->valid) + " and " + BarValue(value) + " or " + kInvalidValue + ")";
}

bool TextBuilder::ReadsCallSlot(const std::set<std::string>& valid) const {
  for (const std::string& test : valid)
    if (test.size() > 2 && test.front() == kBlockMark &&
        writtenPerBar.count(test.substr(1, test.size() - 2)))
      return true;
  return false;
}

std::string TextBuilder::ResolveValidity(const std::string& text, const std::set<std::string>& assigned,
                                         std::string& setup, std::string& top) {
  std::map<std::string, std::string> tests;
  int slots = 0;
  // A new slot holding `value` before the loop: its name.
  auto slot = [&](const std::string& value) {
    ++slots;
    std::string name =
        slots <= kLocalTests ? "QOR_V" + NumberText(slots) : "QOR_V[" + NumberText(slots) + "]";
    setup += (slots <= kLocalTests ? "local " : "") + name + "=" + value + "\n";
    return name;
  };
  std::string out = ReplaceMarks(text, kBlockMark, [&](const std::string& name) {
    auto found = tests.find(name);
    if (found != tests.end()) return found->second;
    std::string test;
    if (seriesInLoop.count(name)) {
      // Computed again at every bar over the series as it stands.
      test = "(" + std::string(kFirstValid) + "(" + name + ")<=current)";
    } else if (assigned.count(name) || writtenPerBar.count(name)) {
      // Written at the bar only: whether a slot before the bar is valid is
      // known at the start of the bar, the bar's own slot when read.
      const std::string seen = slot("false");
      top += "if current>0 and not " + seen + " then " + seen + "=" + name +
             ".data[current-1]~=" + kInvalidValue + " end\n";
      test = "(" + seen + " or " + name + ".data[current]~=" + kInvalidValue + ")";
    } else {
      test = "current>=" + slot(std::string(kFirstValid) + "(" + name + ")");
    }
    tests.emplace(name, test);
    return test;
  });
  if (slots > kLocalTests) setup = "local QOR_V = {}\n" + setup;
  return out;
}

}  // namespace exprfront
