// The translator's code writer: Lua text for every construct of a formula and,
// at the end of an accepted parse, the whole script.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "exprfront/api_query.h"
#include "exprfront/code.h"
#include "exprfront/location_internal.h"
#include "exprfront/runtime_records.h"
#include "exprfront/sem_value_internal.h"
#include "exprfront/symbol_table_internal.h"

namespace exprfront {

// Set on a per-bar logical result ("a>b and 1 or 0"), which must be put in
// parentheses before another operator uses it.
constexpr uint16_t kFlagLogicNumber = 0x0100;
// A Lua boolean: the condition form of a comparison.
constexpr uint16_t kFlagBoolean = 0x0080;
constexpr uint16_t kFlagNoValue = 0x0040;

// Per-bar code tests and divides as the runtime's built-ins do, through two
// local functions that a script declares when it uses them.
constexpr const char* kTruthHelper = "QOR_TRUE";
constexpr const char* kDivisionHelper = "QOR_DIV";
// Per-bar code never reads the block a built-in returns, which may be null: a
// call with a result block gives that block, one that returns a new block gives
// it or a block of invalid values.
constexpr const char* kResultHelper = "QOR_RESULT";
constexpr const char* kBlockHelper = "QOR_BLOCK";
// Per-bar operators leave a bar invalid where the whole-series operator would:
// before the first valid value of an input block, or before the calculation
// start. The script declares the invalid value, the first-valid scan and the
// calculation start when it uses them.
constexpr const char* kInvalidValue = "QOR_INV";
constexpr const char* kFirstValid = "QOR_FIRST";
constexpr const char* kCalcStart = "QOR_CALC";
// A per-bar call writes the bar's slot of its result block as it runs: a test
// of that slot follows the call, through a helper that keeps the value
// computed (and returns true) and the name that gives it back.
constexpr const char* kKeepHelper = "QOR_KEEP";
constexpr const char* kKeptValue = "QOR_KEPT";

// Every loop of generated code counts its steps down in QOR_STEPS and, when
// they are used up, asks the runtime through QOR_CANCEL whether the run is
// cancelled (raising "Cancel execute"), which gives the count back. LuaJIT's
// compiled loops call no debug hook, and a plain read of a flag through the
// FFI is hoisted out of a compiled loop; a C call is not.
constexpr const char* kStepCount = "QOR_STEPS";
constexpr const char* kCancelCheck = "QOR_CANCEL";
constexpr int kStepsPerCheck = 1024;

// Most locals a script declares; the variables beyond stay chunk globals, so
// that a formula with many variables still loads (LuaJIT allows 200 locals,
// and the loops and expressions need registers of their own).
constexpr size_t kMaxScriptLocals = 120;

// A whole-series call whose text grows beyond this many bytes is written as a
// statement of its own before the statement that uses it, and the value is its
// result block: LuaJIT gives an expression at most 250 registers, which a long
// chain of nested calls would exceed.
constexpr size_t kHoistBytes = 1000;

// A value of per-bar code as the whole series would compute it: a leaf (a
// variable, a price, a number) or an operator or call over other recipes.
// Per-bar code gives a built-in that takes a series the whole series of such
// a value, computed once before the loop over all bars when it reads nothing
// that the loop assigns, else where it is used, as the series stands then.
// `text` with each run "<mark>content<mark>" replaced by replace(content).
std::string ReplaceMarks(const std::string& text, char mark,
                         const std::function<std::string(const std::string&)>& replace);

struct BarRecipe {
  enum Kind { kLeaf, kOperator, kMinus, kPercent, kCall };
  Kind kind = kLeaf;
  std::string text;    // a leaf's whole-series text
  uint16_t flags = 0;  // a leaf's flags
  int op = 0;
  const APIInfo* record = nullptr;
  std::vector<std::shared_ptr<const BarRecipe>> operands;
  std::set<std::string> reads;  // the Lua names it reads, and "current"
  bool fromSeries = false;      // computed from a series somewhere
  // Where the value is valid at the bar, all of them holding: marks of the
  // blocks whose first valid value the bar must have reached, and the
  // calculation start. Empty: valid at every bar.
  std::set<std::string> valid;
};

class TextBuilder {
 public:
  TextBuilder(Code* code, SymbolTable* symbols, IAPIQuery* apiQuery, std::vector<OutputInfo>* outputs,
              std::map<int, _DrawInfo>* drawInfos);

  // The script frame.
  void AddLineRecord(const std::string& text, const Location& location);
  // False, with nothing written, when the script would exceed what LuaJIT
  // takes in one chunk.
  bool WriteScript();

  // Catalogue calls, outputs and modifiers.
  bool BuildCall(SemValue& result, const APIInfo& record, const std::vector<const SemValue*>& arguments,
                 const Location& location);
  void AddDrawKey(int key);
  // `written` false: the output is described but not written (a drawing's
  // value inside per-bar code, which has none).
  bool BuildOutput(const std::string& variable, SemValue& result, const std::string& title,
                   const Location& location, bool written = true);
  void AddOutputInfo(const std::string& variable, const std::string& title);
  bool BuildLineType(int code, const SemValue& word, SemValue& result, const Location& location);
  void ResetLineTypes();

  // Expressions and statements. Names (targets, arrays, loop variables) are
  // passed as the formula spells them; values carry Lua text.
  bool BuildLogicExp(SemValue& result, const SemValue& left, int op, const SemValue& right,
                     const Location& location);
  bool BuildUminus(SemValue& result, const SemValue& operand, const Location& location);
  bool BuildPecent(SemValue& result, const SemValue& operand, const Location& location);
  bool BuildFunctionRef(SemValue& result, const SemValue& base, const SemValue& index,
                        const Location& location);
  bool BuildBrac(SemValue& result, const SemValue& name, const SemValue& index, const Location& location);
  bool BuildAssign(SemValue& result, SemValue& target, const SemValue& value, const Location& location);
  bool BuildArrayAssign(SemValue& result, const SemValue& name, const SemValue& index,
                        const SemValue& value, const Location& location);
  bool BuildStrArrayAssign(SemValue& result, const SemValue& name, const SemValue& index,
                           const SemValue& value, const Location& location);
  void BuildArrayFill(std::string& text, const std::string& name, const std::string& size,
                      const std::string& value);
  bool BuildWhile(SemValue& result, const SemValue& condition, const SemValue& body,
                  const Location& location);
  bool BuildIf(SemValue& result, const SemValue& condition, const SemValue& branches,
               const Location& location);
  bool BuildFor(SemValue& result, const SemValue& variable, const SemValue& first, const SemValue& last,
                const SemValue& body, bool downto, const Location& location);
  std::string BuildForText(const std::string& variable, const std::string& first, const std::string& last,
                           const std::string& body, bool downto = false);
  std::string WrapBarLoop(const std::string& text);
  // The first line of every loop's body: the step count and the cancel check.
  std::string LoopStepText();
  // The creation line of the block of Lua variable `luaName`; false when the
  // catalogue has no AllocMem (the text is produced all the same).
  std::pair<std::string, bool> DeclareBlock(const std::string& luaName);
  bool BuildQuote(const SemValue& reference);
  bool BuildRefLine(std::string& scratch, const std::vector<const SemValue*>& levels,
                    const Location& location);

  // Modifier slots in code order 1 to 10.
  enum Slot {
    kOutputName,
    kColor,
    kLineType,
    kLineThick,
    kLayer,
    kPrecis,
    kAlign,
    kHideVal,
    kMove,
    kEnterPos,
    kSlotCount
  };
  const std::string& SlotText(Slot slot) const { return slots[slot]; }
  const std::vector<int>& RefLines() const { return refLines; }
  const std::string& Prologue() const { return prologue; }
  // The marks of the series calls of the statement being built, to be put
  // in front of it; emptied.
  std::string TakeMarks() {
    std::string marks;
    marks.swap(pendingMarks);
    return marks;
  }
  // The mark of a series section (SeriesBegin .. SeriesEnd) in front of a
  // statement of the program's top level whose text is `text`: whether the
  // runtime may defer its calls (a Lua comment, resolved when the script is
  // written). Starts the next statement's record of calls.
  std::string SectionMark(const std::string& text);

  // The calls written out for the statement being built; emptied.
  std::string TakeHoisted() {
    std::string calls;
    calls.swap(hoisted);
    return calls;
  }

  std::string mainText;
  int ifNesting = 0;
  int loopNesting = 0;

 private:
  bool PerBar() const { return !wholeSeries && ifNesting + loopNesting > 0; }
  bool Outermost() const {
    return (ifNesting == 2 && loopNesting == 0) || (ifNesting == 0 && loopNesting == 1);
  }
  const APIInfo* Lookup(const char* name);
  // The recipe of `value`: its own, or a leaf of its text.
  std::shared_ptr<const BarRecipe> RecipeOf(const SemValue& value) const;
  std::shared_ptr<BarRecipe> Node(BarRecipe::Kind kind, int op, const APIInfo* record,
                                  const std::vector<const SemValue*>& operands) const;
  // Where `value` is valid as an operand at the bar (see BarRecipe::valid).
  std::set<std::string> OperandValidity(const SemValue& value) const;
  // The Lua test of a validity set; empty for none.
  std::string ValidityText(const std::set<std::string>& valid);
  // `barText`, the value of an operator at the bar, or the invalid value
  // where the operator's inputs are not yet valid.
  std::string Guarded(const SemValue& value, const std::string& barText);
  // Whether a validity set tests the bar's slot of a per-bar call's block.
  bool ReadsCallSlot(const std::set<std::string>& valid) const;
  // The region's block marks as Lua tests: `setup` runs before the loop over
  // all bars, `top` at the start of every bar.
  std::string ResolveValidity(const std::string& text, const std::set<std::string>& assigned,
                              std::string& setup, std::string& top);
  // The whole-series value of a recipe, written as outside loops.
  bool Materialize(const BarRecipe& recipe, SemValue& out, const Location& location);
  // A call of per-bar code given the whole series of computed values.
  bool BuildSeriesCall(SemValue& result, const APIInfo& record,
                       const std::vector<const SemValue*>& arguments, const Location& location);
  // Places the whole-series statements of the region's series calls: before
  // the loop when they read nothing the loop assigns, else where they are used.
  std::string PlaceSeriesCalls(const std::string& text, std::string& before);
  bool BuildDeferredDrawing(SemValue& result, const APIInfo& record,
                            const std::vector<const SemValue*>& arguments, const Location& location);
  bool CallHelper(std::string& text, const char* name, const std::vector<const SemValue*>& arguments,
                  const Location& location);
  std::string FillText(const std::string& luaName, uint16_t flags, const SemValue& value,
                       const Location& location, bool& ok);
  std::string CloneText(const SemValue& value, const Location& location, bool& ok);
  std::string ConditionText(const SemValue& condition);
  // Where a condition holds a value at the bar: its inputs are valid there,
  // and the bar is not before the calculation start.
  std::set<std::string> ConditionValidity(const SemValue& condition) const;
  // The Lua expression of the calculation start, as the runtime's operators
  // take it.
  std::string CalcStartText();

  // Whether a call may stand in a series section.
  bool SectionSafe(const APIInfo& record);
  // Replaces the section marks of the main text by the calls they stand for.
  void ResolveSections();

  std::vector<std::string> seriesBlocks;  // result blocks of calls a section may record
  std::vector<std::string> markTargets;   // by section mark: the variable its statement assigns
  bool statementUnsafe = false;           // the statement calls what no section may hold
  bool statementDefers = false;           // it calls what the runtime defers
  bool usesSections = false;
  std::string deferredDrawings;  // drawing calls made after the loop over all bars
  bool wholeSeries = false;      // writing a recipe's whole-series text
  bool usesResultHelper = false;
  bool usesBlockHelper = false;
  std::string lastResultBlock;         // of the last call with a result block
  std::set<std::string> keptInRegion;  // once-per-run blocks the region reads
  struct SeriesCall {
    std::string statement;
    std::set<std::string> reads;
    std::string block;  // the block it fills, read at the bar
  };
  std::vector<SeriesCall> seriesCalls;     // of the region, by the number in their mark
  std::string pendingMarks;                // marks of calls still to be placed before a statement
  std::set<std::string> assignedInRegion;  // Lua names the region assigns
  bool usesTruth = false;
  bool usesDivision = false;
  bool usesValidity = false;
  bool usesLoops = false;
  std::set<std::string> writtenPerBar;  // result blocks of the region's per-bar calls
  std::set<std::string> seriesInLoop;   // blocks of series calls made inside the loop
  std::vector<std::string> pendingBlocks;
  std::map<std::string, uint16_t> elementKinds;
  Code* code;
  int lineCount = 0;
  struct LineRecord {
    int sourceLine;
    int lineTotal;
  };
  std::vector<LineRecord> lineRecords;
  SymbolTable* symbols;
  IAPIQuery* apiQuery;
  std::string prologue;
  std::string hoisted;
  std::string slots[kSlotCount];
  std::vector<int> refLines;
  std::vector<OutputInfo>* outputs;
  std::map<int, _DrawInfo>* drawInfos;
  std::vector<int> drawKeys;
};

}  // namespace exprfront
