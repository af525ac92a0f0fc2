// Whole-series values for per-bar code: the recipes of computed values, and
// the calls that give a built-in taking a series the whole series of one.
#include <atomic>

#include "exprfront/codegen/lua_text_internal.h"
#include "exprfront/codegen/text_builder_internal.h"

namespace exprfront {

namespace {

// Names of the series statements: only unique within one script.
std::atomic<int> seriesCallCounter{0};

// A pair of these around a decimal index holds the place of a series call's statement: mark, 2,
// mark stands for seriesCalls[2] until PlaceSeriesCalls resolves it.
constexpr char kMark = '\x01';  // never in generated text: control bytes are escaped

bool IsSeries(uint16_t flags) { return (flags & kKindMask) == kKindSeries; }

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// The variables (and the bar) that a text reads.
std::set<std::string> NamesRead(const std::string& text) {
  std::set<std::string> names;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\'') {
      // Quoted text is skipped, so a name inside a Lua string does not count as read. A backslash
      // takes the next character with it, which keeps an escaped quote from ending the string.
      for (++i; i < text.size() && text[i] != '\''; ++i)
        if (text[i] == '\\') ++i;
      ++i;
      continue;
    }
    if (!IsNameStart(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    std::string name = text.substr(i, end - i);
    // Other identifiers, such as field names, are dropped: "V_a.data[current]" yields V_a and
    // current. A tmp_ name is dropped too, which is why BuildSeriesCall passes on the reads of its
    // call itself.
    if (name == "current" || name.compare(0, 2, "V_") == 0 || name.compare(0, 2, "X_") == 0)
      names.insert(name);
    i = end;
  }
  return names;
}

}  // namespace

std::shared_ptr<const BarRecipe> TextBuilder::RecipeOf(const SemValue& value) const {
  if (value.recipe) return value.recipe;
  auto leaf = std::make_shared<BarRecipe>();
  leaf->text = value.text;
  leaf->flags = value.flags;
  leaf->reads = NamesRead(value.text);
  leaf->fromSeries = IsSeries(value.flags);
  return leaf;
}

std::shared_ptr<BarRecipe> TextBuilder::Node(BarRecipe::Kind kind, int op, const APIInfo* record,
                                             const std::vector<const SemValue*>& operands) const {
  auto node = std::make_shared<BarRecipe>();
  node->kind = kind;
  node->op = op;
  node->record = record;
  for (const SemValue* operand : operands) {
    std::shared_ptr<const BarRecipe> recipe = RecipeOf(*operand);
    // Reads are merged upward, so the top node names everything its whole tree depends on;
    // PlaceSeriesCalls decides by that set alone.
    node->reads.insert(recipe->reads.begin(), recipe->reads.end());
    node->fromSeries = node->fromSeries || recipe->fromSeries;
    node->operands.push_back(recipe);
    if (kind != BarRecipe::kCall) {
      std::set<std::string> valid = OperandValidity(*operand);
      node->valid.insert(valid.begin(), valid.end());
    }
  }
  if (kind == BarRecipe::kCall) node->fromSeries = true;
  // The whole-series operators compute nothing before the calculation start;
  // operators on numbers alone stay numbers there.
  if (kind != BarRecipe::kCall && node->fromSeries)
    node->valid.insert("current>=" + std::string(kCalcStart));
  return node;
}

bool TextBuilder::Materialize(const BarRecipe& recipe, SemValue& out, const Location& location) {
  if (recipe.kind == BarRecipe::kLeaf) {
    out.text = recipe.text;
    out.flags = recipe.flags;
    return true;
  }
  // Sized once up front: operands keeps pointers into this vector, and a reallocation would leave
  // them dangling.
  std::vector<SemValue> values(recipe.operands.size());
  std::vector<const SemValue*> operands;
  for (size_t i = 0; i < recipe.operands.size(); ++i) {
    if (!Materialize(*recipe.operands[i], values[i], location)) return false;
    operands.push_back(&values[i]);
  }
  switch (recipe.kind) {
    case BarRecipe::kOperator:
      return operands.size() == 2 && BuildLogicExp(out, *operands[0], recipe.op, *operands[1], location);
    case BarRecipe::kMinus: return operands.size() == 1 && BuildUminus(out, *operands[0], location);
    case BarRecipe::kPercent: return operands.size() == 1 && BuildPecent(out, *operands[0], location);
    default: return recipe.record && BuildCall(out, *recipe.record, operands, location);
  }
}

bool TextBuilder::BuildSeriesCall(SemValue& result, const APIInfo& record,
                                  const std::vector<const SemValue*>& arguments,
                                  const Location& location) {
  std::shared_ptr<const BarRecipe> call = Node(BarRecipe::kCall, 0, &record, arguments);
  SemValue whole;
  // Cleared so that a name found here after Materialize was set during it and is not left from an
  // earlier call.
  lastResultBlock.clear();
  wholeSeries = true;
  bool ok = Materialize(*call, whole, location);
  // Reset before the failure return, so a failed build does not leave the mode on.
  wholeSeries = false;
  if (!ok) return false;
  // A record named MA with counter value 7 gives tmp_MABAR7.
  std::string name = "tmp_" + record.name + "BAR" + NumberText(seriesCallCounter.fetch_add(1));
  std::string statement = name + " = " + whole.text + "\n";
  if ((record.flags & kCallResult) && !lastResultBlock.empty()) {
    // The call writes its result block, which is read whatever it returns.
    name = lastResultBlock;
    statement = whole.text + "\n";
  } else if (IsSeries(whole.flags)) {
    usesBlockHelper = true;
    statement = name + " = " + std::string(kBlockHelper) + "(" + whole.text + ")\n";
  }
  // Taken before the push, so the number in the mark is this call's index in the list.
  int number = static_cast<int>(seriesCalls.size());
  seriesCalls.push_back({statement, call->reads, name});
  pendingMarks += kMark + NumberText(number) + kMark;
  // Read at the bar; as a value of another call it is the whole series.
  const bool block = IsSeries(whole.flags);
  result.text = block ? name + ".data[current]" : name;
  result.flags = block ? kFlagNumeric : whole.flags;
  // The recipe is a leaf naming the stored result, not the call node, so an outer call that takes
  // this value refers to the statement's result instead of building the call again.
  auto leaf = std::make_shared<BarRecipe>();
  leaf->text = name;
  leaf->flags = whole.flags;
  leaf->reads = call->reads;
  leaf->fromSeries = true;
  if (block) leaf->valid = OperandValidity(SemValue{name, kKindSeries});
  result.recipe = leaf;
  AddLineRecord(result.text, location);
  return true;
}

std::string ReplaceMarks(const std::string& text, char mark,
                         const std::function<std::string(const std::string&)>& replace) {
  std::string out;
  size_t at = 0;
  // The search resumes behind each closing mark, so replacements are not scanned again. With | as
  // the mark, "a|0|b" gives a, the replacement for 0, then b; a mark without a partner is copied
  // unchanged with the rest.
  for (size_t begin = text.find(mark); begin != std::string::npos; begin = text.find(mark, at)) {
    size_t end = text.find(mark, begin + 1);
    if (end == std::string::npos) break;
    out.append(text, at, begin - at);
    out += replace(text.substr(begin + 1, end - begin - 1));
    at = end + 1;
  }
  out.append(text, at, std::string::npos);
  return out;
}

std::string TextBuilder::PlaceSeriesCalls(const std::string& text, std::string& before) {
  std::string out = ReplaceMarks(text, kMark, [&](const std::string& content) {
    size_t number = std::stoul(content);
    if (number >= seriesCalls.size()) return std::string();
    const SeriesCall& call = seriesCalls[number];
    // A statement may move ahead of the region only when it reads neither the bar nor a name
    // assigned there. Reads are inherited through results: if call A reads an assigned V_x and
    // call B takes A's result, B stays in place too and cannot end up ahead of A.
    bool invariant = !call.reads.count("current");
    for (const std::string& name : call.reads) invariant = invariant && !assignedInRegion.count(name);
    if (invariant) {
      // Marks are met in text order, so moved statements keep their order and a call still follows
      // the calls whose results it takes.
      before += call.statement;
      return std::string();
    }
    seriesInLoop.insert(call.block);
    return call.statement;
  });
  for (const std::string& name : keptInRegion) {
    usesBlockHelper = true;
    before += name + " = " + std::string(kBlockHelper) + "(" + name + ")\n";
  }
  // Indexes start again at 0 after this, so a region's text must have its marks resolved before
  // the lists are cleared; a mark left over would later point at another call.
  keptInRegion.clear();
  seriesCalls.clear();
  assignedInRegion.clear();
  pendingMarks.clear();
  return out;
}

}  // namespace exprfront
