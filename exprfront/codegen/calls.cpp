// Calls of catalogue functions, their result blocks and once-per-run values,
// drawing keys, output statements and the output modifier slots.
#include <atomic>
#include <cstring>

#include "exprfront/codegen/lua_text_internal.h"
#include "exprfront/codegen/text_builder_internal.h"

namespace exprfront {

namespace {

// Result-block names only need to be unique within one script; the counter
// is shared by every translation of the process.
std::atomic<int> resultBlockCounter{0};

bool IsSeries(uint16_t flags) { return (flags & kKindMask) == kKindSeries; }
bool IsScalar(uint16_t flags) { return (flags & kKindMask) == kKindScalar; }

void CopyName(char (&field)[16], const std::string& text) {
  size_t length = std::min(text.size(), sizeof field - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

}  // namespace

const APIInfo* TextBuilder::Lookup(const char* name) {
  const APIInfo* api = apiQuery ? apiQuery->FindAPI(name) : nullptr;
  if (api) symbols->calledApis.insert(api);
  return api;
}

bool TextBuilder::CallHelper(std::string& text, const char* name,
                             const std::vector<const SemValue*>& arguments,
                             const Location& location) {
  const APIInfo* api = Lookup(name);
  if (!api) return false;
  SemValue scratch;
  bool ok = BuildCall(scratch, *api, arguments, location);
  text += scratch.text;
  return ok;
}

bool TextBuilder::BuildDeferredDrawing(SemValue& result, const APIInfo& record,
                                       const std::vector<const SemValue*>& arguments,
                                       const Location& location) {
  // A drawing built-in keeps the points of its last call only and returns
  // null: inside per-bar code each block argument is recorded at the bars the
  // call is reached (0 elsewhere, so that nothing is drawn there), and one
  // whole-series call after the loop over all bars draws from the records.
  const APIInfo* fill = Lookup("AllocMemWithInit");
  if (!fill) return false;
  std::string& recording = result.text;
  std::string call = record.library + "." + record.name + "(";
  bool written = false;
  auto add = [&](const std::string& text) {
    call += (written ? ", " : "") + text;
    written = true;
  };
  if (record.flags & kCallEnv) add("__QOR_FENV");
  if (record.flags & kCallCurrent) add("-1");
  if (record.flags & kCallResult) return false;  // drawings keep no result block
  for (size_t i = 0; i < record.params.size(); ++i) {
    const SemValue* argument = i < arguments.size() ? arguments[i] : nullptr;
    switch (record.params[i].type) {
      case kParamInt:
      case kParamDouble:
        if (argument && IsSeries(argument->flags)) return false;
        add(argument ? argument->text : "0");
        break;
      case kParamText: add(argument ? argument->text : "NULL"); break;
      default: {
        if (!argument) {
          add("NULL");
          break;
        }
        std::string name = "tmp_" + record.name + "_arg" + NumberText(resultBlockCounter.fetch_add(1));
        prologue += name + " = ffi.gc(" + fill->library +
                    ".AllocMemWithInit(MAX_CYCLE, 0), qor_formula.FreeMem)\n";
        recording += name + ".data[current]=" + Guarded(*argument, BarValue(*argument)) + "\n";
        add(name);
        break;
      }
    }
  }
  int key = symbols->drawKeyCount++;
  drawKeys.push_back(key);
  AddDrawKey(key);
  call += (written ? ", " : "") + NumberText(key);
  if (record.flags & kCallArgCount) call += ", " + NumberText(static_cast<int64_t>(arguments.size()));
  deferredDrawings += call + ")\n";
  // The records are kept before the statement that holds the call, which
  // gives no value: as an operand it is the invalid value, as the whole
  // series has none.
  pendingMarks += recording;
  recording.clear();
  if (record.result_type == kResultNone) {
    result.flags = kFlagNoValue;
  } else {
    result.text = "1.7976931348623157e308";
    result.flags = kFlagNoValue | kFlagNumeric;
  }
  AddLineRecord(result.text, location);
  return true;
}

bool TextBuilder::SectionSafe(const APIInfo& record) {
  if (apiQuery->DefersInSections(record)) return true;
  if (record.name == "AllocMem" || record.name == "AllocMemWithInit" || record.name == "FreeMem")
    return true;
  // Nothing of a section's blocks reaches a built-in without block arguments
  // and result block.
  if (record.flags & (kCallResult | kCallDrawKey)) return false;
  for (const APIParam& param : record.params)
    if (param.type == kParamBlock || param.type == kParamConstBlock) return false;
  return true;
}

bool TextBuilder::BuildCall(SemValue& result, const APIInfo& record,
                            const std::vector<const SemValue*>& arguments,
                            const Location& location) {
  if (!SectionSafe(record)) {
    statementUnsafe = true;
  } else if (apiQuery->DefersInSections(record)) {
    statementDefers = true;
  }
  const bool perBar = PerBar();
  if (perBar && (record.flags & kCallDrawKey))
    return BuildDeferredDrawing(result, record, arguments, location);
  if (perBar) {
    // A series parameter given a value that per-bar code computes (an
    // operator, or another call, over series) takes its whole series.
    for (size_t i = 0; i < record.params.size() && i < arguments.size(); ++i) {
      const int type = record.params[i].type;
      if (type != kParamBlock && type != kParamConstBlock) continue;
      const SemValue& argument = *arguments[i];
      if (argument.recipe && argument.recipe->fromSeries &&
          (!IsSeries(argument.flags) || argument.recipe->kind == BarRecipe::kCall))
        return BuildSeriesCall(result, record, arguments, location);
    }
  }
  std::string& text = result.text;
  if (record.flags & kCallNewBlock) text += "ffi.gc(";
  text += record.library + "." + record.name;

  bool written = false;
  auto open = [&]() {
    text += written ? ", " : "(";
    written = true;
  };
  if (record.flags & kCallEnv) {
    text += "(__QOR_FENV";
    written = true;
  }
  if (record.flags & kCallCurrent) {
    open();
    text += perBar ? "current" : "-1";
  }
  if (record.flags & kCallResult) {
    open();
    text += "$$";
  }
  if (!written) text += "(";

  for (size_t i = 0; i < record.params.size(); ++i) {
    const SemValue* argument = i < arguments.size() ? arguments[i] : nullptr;
    if (written) text += ", ";
    switch (record.params[i].type) {
      case kParamInt:
      case kParamDouble:
        if (!argument) {
          text += "0";
        } else if (perBar) {
          text += Guarded(*argument,
                          IsSeries(argument->flags) ? argument->text + ".data[current]" : argument->text);
        } else {
          text += argument->text;
        }
        break;
      case kParamText:
        text += argument ? argument->text : "NULL";
        break;
      case kParamBlock:
      case kParamConstBlock:
        if (!argument) {
          text += "NULL";
        } else if (IsScalar(argument->flags)) {
          // A number where a block is wanted: a one-slot block for every bar.
          SemValue count{"-1", kFlagNumeric};
          if (!CallHelper(text, "AllocMemWithInit", {&count, argument}, location)) return false;
        } else {
          text += argument->text;
        }
        break;
      default:
        break;
    }
    written = true;
  }

  if (record.flags & kCallDrawKey) {
    int key = symbols->drawKeyCount++;
    text += ", " + NumberText(key);
    drawKeys.push_back(key);
    AddDrawKey(key);
  }
  if (record.flags & kCallArgCount) text += ", " + NumberText(static_cast<int64_t>(arguments.size()));
  text += ")";

  if (record.flags & kCallNewBlock) {
    text += ", qor_formula.FreeMem)";
    result.flags = kKindSeries;
  } else {
    switch (record.result_type) {
      case kResultBlock: result.flags = kKindSeries; break;
      case kResultDouble: result.flags = kFlagNumeric; break;
      case kResultText: result.flags = kFlagString; break;
      case kResultNone: result.flags = kFlagNoValue; break;
      default: break;
    }
  }

  std::string perBarBlock;  // the result block a per-bar call writes
  if (record.flags & kCallKeepTemp) {
    std::string name = "tmp_" + record.name;
    std::string luaName = LuaName(name);
    if (!symbols->calledApis.count(&record)) {
      symbols->DeclareSymbol(name, result.flags);
      prologue += luaName + " = " + text + "\n";
    }
    text = luaName;
    // Null when there is no data: per-bar code reads a block of invalid values.
    if (perBar && IsSeries(result.flags)) keptInRegion.insert(luaName);
  } else if (record.flags & kCallResult) {
    std::string name = "tmp_" + record.name + NumberText(resultBlockCounter.fetch_add(1));
    std::pair<std::string, bool> block = DeclareBlock(name);
    if (!block.second) return false;
    prologue += block.first + "\n";
    if (!perBar && apiQuery->DefersInSections(record)) seriesBlocks.push_back(name);
    size_t placeholder = text.find("$$");
    if (placeholder == std::string::npos) return false;
    text.replace(placeholder, 2, name);
    lastResultBlock = name;
    if (!perBar && !wholeSeries && !(record.flags & kCallNewBlock) && text.size() > kHoistBytes) {
      hoisted += text + "\n";
      text = name;
    } else if (perBar && IsSeries(result.flags)) {
      // What the built-in returns may be null (in a registration pass, say):
      // per-bar code reads the result block it made.
      usesResultHelper = true;
      writtenPerBar.insert(name);
      perBarBlock = name;
      text = std::string(kResultHelper) + "(" + text + ", " + name + ")";
    }
  } else if (perBar && IsSeries(result.flags) && !(record.flags & kCallRuntime)) {
    usesBlockHelper = true;
    text = std::string(kBlockHelper) + "(" + text + ")";
  }
  // Per-bar code keeps how a call it makes at each bar would be made over the
  // whole series; a once-per-run value is a series as it stands.
  if (perBar && IsSeries(result.flags) && (record.flags & kCallCurrent) &&
      !(record.flags & kCallKeepTemp)) {
    std::shared_ptr<BarRecipe> call = Node(BarRecipe::kCall, 0, &record, arguments);
    // Valid where its result block, written at each bar, has been.
    if (!perBarBlock.empty()) call->valid = OperandValidity(SemValue{perBarBlock, kKindSeries});
    result.recipe = call;
  }
  AddLineRecord(text, location);
  return true;
}

void TextBuilder::AddDrawKey(int key) {
  _DrawInfo info{};
  info.lastcalc = -1;
  info.color = -1;
  drawInfos->emplace(key, info);
}

bool TextBuilder::BuildOutput(const std::string& variable, SemValue& result, const std::string& title,
                              const Location& location, bool written) {
  std::string shown = title.empty() ? "输出" + NumberText(static_cast<int64_t>(outputs->size()) + 1) : title;
  if (written)
    result.text +=
        "\nqor_formula.Output(__QOR_FENV, " + LuaName(variable) + ", " + LuaString(variable) + ")\n";
  AddOutputInfo(variable, shown);
  AddLineRecord(result.text, location);
  return true;
}

void TextBuilder::AddOutputInfo(const std::string& variable, const std::string& title) {
  OutputInfo info{};
  CopyName(info.name, variable);
  CopyName(info.title, title);
  info.color = LeadingInt(slots[kColor]);
  int lineType = LeadingInt(slots[kLineType]);
  info.valueType = lineType >= 0 ? lineType : 1;
  info.linethick = LeadingInt(slots[kLineThick]);
  info.precis = LeadingInt(slots[kPrecis]);
  info.align = LeadingInt(slots[kAlign]);
  info.attrib = LeadingInt(slots[kHideVal]);
  info.move = LeadingInt(slots[kMove]);
  info.layer = LeadingInt(slots[kLayer]);
  outputs->push_back(info);
  for (int key : drawKeys) {
    auto entry = drawInfos->find(key);
    if (entry == drawInfos->end()) continue;
    entry->second.color = info.color;
    entry->second.linetype = info.valueType;
    entry->second.linestyle = info.attrib;
    entry->second.placement = 0;
  }
}

bool TextBuilder::BuildLineType(int code, const SemValue& word, SemValue& result,
                                const Location& location) {
  if (code >= 1 && code <= kSlotCount) {
    std::string& slot = slots[code - 1];
    if (code - 1 == kAlign || code - 1 == kHideVal) {
      // Alignment and hiding words are bits: several of them combine.
      slot = NumberText(LeadingInt(slot) | LeadingInt(word.text));
    } else {
      slot = word.text;
    }
  }
  AddLineRecord(result.text, location);
  return true;
}

void TextBuilder::ResetLineTypes() {
  for (Slot slot : {kColor, kLineType, kLineThick, kPrecis, kEnterPos, kLayer}) slots[slot] = "-1";
  for (Slot slot : {kAlign, kHideVal, kMove}) slots[slot] = "0";
  slots[kOutputName].clear();
  drawKeys.clear();
}

}  // namespace exprfront
