// The run environment: objects, cycle window, the time axis refreshed from
// the cached bar times, parameters and display names, the intraday range,
// tasks, the registration entry points, and the result table's widths and
// cuts.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>

#include "core/command/cmd_scheduler.h"
#include "core/tests/test_object.h"
#include "formula/builtins/memory_functions.h"
#include "formula/builtins/tests/cached_data_fixture.h"
#include "formula/runtime/entry_points.h"
#include "formula/runtime/environment.h"
#include "formula/runtime/formula_manager.h"
#include "formula/runtime/module_log.h"
#include "formula_log_capture.h"
#include "platform/win/handle_table.h"

namespace qor_formula {
namespace {

// Checks the run environment and the entry points that fill it. An environment begins in its
// registration pass, where the entry points collect names, outputs, draws and APIs; clearing
// first_run ends that pass, after which Output stores blocks and FormulaOutputsToTable turns them
// into nested tables. Stored packs those steps into one object for the result tests. Env and Table
// own what they hold and release it when a test ends, also after a failed ASSERT. One test shuts
// down the process-wide command scheduler, so a later test in the same process cannot rely on
// posting.
struct Releaser {
  void operator()(Environment* env) const { env->Release(); }
};
using Env = std::unique_ptr<Environment, Releaser>;
// Frees the top table only; the nested tables that tests fetch with table_get_table belong to it
// and are never destroyed by themselves.
struct TableDestroyer {
  void operator()(table_t* table) const { table_destory(table); }
};
using Table = std::unique_ptr<table_t, TableDestroyer>;

// A new environment has one reference, which Releaser gives back.
Env NewEnv() { return Env(Environment::NewInstace()); }

// The attrib 0x10002 and the move 0x101 have bits above the width of their table cells, so a
// result test can see them cut to 2 and 1. The name is copied without a terminator if it fills its
// field.
OutputInfo Info(const char* name) {
  OutputInfo info{};
  std::strncpy(info.name, name, sizeof info.name);
  info.color = 0xFF00;
  info.valueType = 3;
  info.attrib = 0x10002;
  info.move = 0x101;
  info.varpos = 7;
  info.attribex = 9;
  return info;
}

TEST(Environment, ObjectsAreCutBeforeTheirLastDotAndWalkedInOrder) {
  Env env = NewEnv();
  env->SetObjects({"600000.SH", "000001", "A.B.C"});
  EXPECT_EQ(env->GetObjects(), (std::vector<std::string>{"600000", "000001", "A.B"}));
  // The first object is current straight after SetObjects, without a call to NextObject.
  EXPECT_EQ(env->GetObj(), "600000");
  // Steps back to before the first object, so that the loop below visits all three and not only
  // the last two.
  env->ResetCurrentObject();
  EXPECT_EQ(env->GetObj(), "");
  std::vector<std::string> walked;
  while (env->NextObject()) walked.push_back(env->GetObj());
  EXPECT_EQ(walked, env->GetObjects());
  EXPECT_EQ(env->GetObj(), "A.B") << "past the end nothing changes";
  // The market is compared with the current object as it was cut, "A.B", which is where the walk
  // stopped.
  env->SetMarket("A.B");
  EXPECT_TRUE(env->IsMarket());
  env->SetObjects({});
  EXPECT_EQ(env->GetObj(), "");
  EXPECT_FALSE(env->NextObject());
}

TEST(Environment, CycleWindowAndTimeAxis) {
  Env env = NewEnv();
  const int32_t now = static_cast<int32_t>(std::time(nullptr));
  // The limit is 28800 seconds ahead of the clock. The extra 10 leave room for the clock to move
  // on between reading now and the check inside SetCycle; the exact limit used next needs none,
  // since a later clock only brings it nearer.
  env->SetCycle(100, now + 28810);
  EXPECT_EQ(env->GetCycleEndTime(), -1) << "an end more than 8 hours ahead is open";
  env->SetCycle(100, now + 28800);
  EXPECT_EQ(env->GetCycleEndTime(), now + 28800);
  EXPECT_EQ(env->GetCycleStartTime(), 100) << "no axis, registration pass";
  // Outside the registration pass and without an axis, the start comes from the look-back time;
  // once the axis has an entry, its first time takes over.
  env->first_run = false;
  env->lookback_start_time = 50;
  EXPECT_EQ(env->GetCycleStartTime(), 50);
  env->cycle_times = {1000};
  EXPECT_EQ(env->GetCycleStartTime(), 1000);
  EXPECT_EQ(env->GetCycleEndTime(), now + 28800) << "one time on the axis keeps the closed end";
  env->cycle_times = {1000, 2000, 3000, 4000};
  EXPECT_EQ(env->GetCycleEndTime(), 4000);
  // The position is calc_base + calc_offset = 1 + 2 = 3, whose time is 4000, and 4 - 3 leaves one
  // bar to calculate. The upper output position is out_offset + calc_offset = 5 + 2 = 7.
  env->calc_base = 1;
  env->calc_offset = 2;
  env->out_offset = 5;
  EXPECT_EQ(env->GetCalcPos(), 3);
  EXPECT_EQ(env->GetCalcStartTime(), 4000);
  EXPECT_EQ(env->GetCalcSize(), 1);
  EXPECT_EQ(env->GetOutUpPos(), 7);
  // Indexes on either side of 0 to 3 give 0 and do not read past the axis.
  EXPECT_EQ(env->GetCycleTime(-1), 0);
  EXPECT_EQ(env->GetCycleTime(4), 0);
  // -10 + 2 would be -8, and the position is held at 0.
  env->calc_base = -10;
  EXPECT_EQ(env->GetCalcPos(), 0);
  // With true the larger need wins, so 5 after 20 leaves 20; with false the need is added, giving
  // 25.
  env->SetDpOffset(20, true);
  env->SetDpOffset(5, true);
  EXPECT_EQ(env->GetDpOffset(), 20);
  env->SetDpOffset(5, false);
  EXPECT_EQ(env->GetDpOffset(), 25);
  // Adding this to 25 would overflow an int, so the sum has to stop at the largest value.
  env->SetDpOffset(2147483647, false);
  EXPECT_EQ(env->GetDpOffset(), 2147483647) << "the whole history stays the largest need";
}

using HistTimeTest = qor_formula_test::CachedDataTest;

TEST_F(HistTimeTest, TheTimeAxisTakesTheNewestCachedBarTimes) {
  std::vector<int32_t> days;
  for (int i = 0; i < 5; ++i) days.push_back(qor_formula_test::kFirstDay + 86400 * i);
  StoreBars(days, {{"close", {1, 2, 3, 4, 5}}});
  // An open end: the axis grows to the bars, and its old last entry, whose
  // bar may have moved on, is taken again.
  env()->cycle_times = {days[0], days[1], days[2] - 60};
  // Three entries meet five bars: the first two stay, the third is overwritten with days[2], and
  // days[3] and days[4] are appended.
  env()->SetHistTime();
  EXPECT_EQ(env()->cycle_times, days);
  // A closed end keeps the axis' length: its entries take the newest times.
  env()->SetCycle(days[0], days[4]);
  env()->cycle_times = {1, 2};
  // Two entries stay two: 1 and 2 give way to the last two of the five bar times.
  env()->SetHistTime();
  EXPECT_EQ(env()->cycle_times, (std::vector<int32_t>{days[3], days[4]}));
  // No more bars than the axis holds, or none for the object: unchanged.
  env()->cycle_times = {1, 2, 3, 4, 5};
  env()->SetHistTime();
  EXPECT_EQ(env()->cycle_times, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  env()->SetObjects({"000001"});
  env()->cycle_times = {1};
  env()->SetHistTime();
  EXPECT_EQ(env()->cycle_times, std::vector<int32_t>{1});
}

TEST(Environment, ParametersAndDisplayNames) {
  Env env = NewEnv();
  env->SetCurIndiname("MA");
  // Without an argument the call rebuilds the display name from the parameters, here none, hence
  // the empty brackets.
  env->SetCurIndiname();
  EXPECT_EQ(env->GetCurIndiname(), "MA()");
  EXPECT_TRUE(env->SetParam("N", 5, 1, 100, 1));
  EXPECT_FALSE(env->SetParam("N", 6, 1, 100, 1)) << "the same name again";
  struct Refused {
    float value, low, high, fourth;
  };
  // In turn: a value below the low bound, bounds the wrong way round, a value above the high
  // bound, and a fourth number of 0 and of -1, which has to be positive.
  for (const Refused& r : {Refused{0, 1, 100, 1}, Refused{5, 10, 1, 1}, Refused{101, 1, 100, 1},
                           Refused{5, 1, 100, 0}, Refused{5, 1, 100, -1}})
    EXPECT_FALSE(env->SetParam("M", r.value, r.low, r.high, r.fourth)) << r.value << " " << r.fourth;
  // The same name is accepted now, so the refused attempts left no entry behind.
  EXPECT_TRUE(env->SetParam("M", 10, 1, 100, 1));
  EXPECT_EQ(env->GetCurIndiname(), "MA(5,10)");
  // Rebuilding starts from the bare name; starting from the display name would add a second pair
  // of brackets.
  env->SetCurIndiname();
  EXPECT_EQ(env->GetCurIndiname(), "MA(5,10)");
  // Setting by index rewrites the display name too, with four significant digits, so 12.345
  // appears as 12.35.
  EXPECT_TRUE(env->SetParam(1, 12.345f));
  EXPECT_EQ(env->GetCurIndiname(), "MA(5,12.35)");
  EXPECT_FALSE(env->SetParam(2, 1.0f));
  EXPECT_TRUE(env->SetParam(0, -1e38f)) << "no range check by index";
  EXPECT_EQ(env->GetCurIndiname(), "MA(-1e+38,12.35)") << "any %.4g text fits";
  // The block holds the value, the low bound, the high bound and the fourth number. Setting by
  // index replaced only the first of them, so the other three are still those given with the name.
  const VariantMemBlock* block = env->GetParams()[1].second;
  EXPECT_EQ(block->count, 4);
  EXPECT_EQ(block->data[1], 1);
  EXPECT_EQ(block->data[2], 100);
  EXPECT_EQ(block->data[3], 1);
}

TEST(Environment, IntradayRangeOfATradingDay) {
  Env env = NewEnv();
  // A day's midnight in stored time (8 hours ahead), then s + 8 hours.
  const int32_t midnight = 1700006400 - (1700006400 % 86400) - 8 * 3600 + 8 * 3600;
  // s is the time of day in seconds and count the number of minute points up to it, both ends
  // included. 37800 is 10:30, 60 minutes after 9:30, so 61. The break from 11:30 to 13:00 holds
  // the count at 121, and 14:00 gives 120 + 60 + 1 = 181. After the close it stays at 241, and
  // 9:00, before the open, also gives a full day. With the auction shown, counting starts at 9:15,
  // so 9:20 gives 6.
  struct Case {
    int32_t s;
    bool auction;
    int32_t count;
  };
  // clang-format off
  const Case cases[] = {
      {37800, false, 61}, {43200, false, 121}, {46800, false, 121}, {46801, false, 121},
      {50400, false, 181}, {55800, false, 241}, {32400, false, 241}, {33600, true, 6},
  };
  // clang-format on
  for (const Case& c : cases) {
    env->ShowAuction(c.auction);
    int32_t start = 0, count = 0;
    // Stored times run 8 hours ahead and are broken down in local time (UTC+8).
    env->SetMinTypeRange(start, count, midnight + c.s);
    EXPECT_EQ(count, c.count) << c.s;
    // The range ends at position 0: 61 points start at -60.
    EXPECT_EQ(start, 1 - c.count) << c.s;
  }
}

TEST(Environment, TasksAndTheirIds) {
  Env env = NewEnv();
  EXPECT_TRUE(env->IsFirstTask());
  env->SetTask(9);  // nothing to write
  env->AddObserver(0, nullptr);
  // The id goes to the observer added last, so AddObserver has to come before SetTask.
  env->SetTask(11);
  EXPECT_TRUE(env->IsFirstTask());
  env->AddObserver(0, nullptr);
  env->SetTask(12);
  EXPECT_FALSE(env->IsFirstTask());
  // RemoveTask returns 0 for an unknown id, 1 when other tasks remain and 2 when the last one
  // goes. The id is passed by reference because that last call overwrites it.
  uint32_t id = 99;
  EXPECT_EQ(env->RemoveTask(id), 0);
  id = 12;
  EXPECT_EQ(env->RemoveTask(id), 1);
  EXPECT_EQ(id, 12u);
  env->AddObserver(0, nullptr);
  env->SetTask(13);
  id = 11;
  EXPECT_EQ(env->RemoveTask(id), 1);
  id = 13;
  EXPECT_EQ(env->RemoveTask(id), 2);
  // Task 11 was removed one call earlier, so its id must be remembered apart from the list of
  // tasks.
  EXPECT_EQ(id, 11u) << "the first task's id is handed back";
  EXPECT_EQ(env->GetRunCost(), 0u);
}

TEST(Environment, ReferencesDestroyAtZero) {
  // Held as a plain pointer, because the second ReleaseInstace destroys the environment and an Env
  // would release it once more. The count runs from 2 to 1 to 0.
  Environment* env = Environment::NewInstace();
  env->AddRef();
  EXPECT_EQ(env->ReleaseInstace(), 1);
  EXPECT_EQ(env->ReleaseInstace(), 0);
}

TEST(EntryPoints, RegistrationDescribesTheScriptOnlyInTheRegistrationPass) {
  Env env = NewEnv();
  env->SetObjects({"A", "B"});
  EXPECT_FALSE(IsRegistered(env.get()));
  RegistLuaName(env.get(), "LUA");
  RegistLuaName(env.get(), nullptr);
  EXPECT_EQ(env->GetCurIndiname(), "LUA");
  OutputInfo first = Info("X");
  RegistOutputInfo(env.get(), &first);
  ASSERT_EQ(env->GetAllOutputs().size(), 2u) << "both objects get the one-element list";
  OutputInfo second = Info("Y");
  // Only the current object, A, gets the second output: the list is spread over all objects just
  // when the first output arrives.
  RegistOutputInfo(env.get(), &second);
  RegistOutputInfo(env.get(), nullptr);
  EXPECT_EQ(env->GetAllOutputs().at("A")->size(), 2u);
  EXPECT_EQ(env->GetAllOutputs().at("B")->size(), 1u);

  // The first number becomes the type and the eighth the placement, which is why 1 and 8 are
  // expected below.
  int32_t head[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  RegistDrawInfo(env.get(), 4, head);
  int32_t other[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  // Key 4 is taken, so this is ignored; the null description for key 5 makes no entry either,
  // which leaves one draw.
  RegistDrawInfo(env.get(), 4, other);
  RegistDrawInfo(env.get(), 5, nullptr);
  const _DrawInfo& draw = env->GetAllDraws().at("A")->at(4);
  EXPECT_EQ(env->GetAllDraws().at("A")->size(), 1u);
  EXPECT_EQ(draw.type, 1) << "the first description stays";
  EXPECT_EQ(draw.placement, 8);
  EXPECT_TRUE(draw.texts.empty() && draw.points.empty());

  {
    qor_formula_test::FormulaLogCapture log;
    RegistApis(env.get(), 3, "AllocMem", "NOSUCHAPI", "FreeMem");
    EXPECT_TRUE(log.Has("lua中注册依赖api--NOSUCHAPI错误!!"));
  }
  const auto& apis = env->GetAllDependencyApis();
  ASSERT_EQ(apis.size(), 1u);
  EXPECT_EQ((*apis.begin())->name, "AllocMem") << "the names after the unknown one are not looked at";
  // A count of zero or less must not touch the variable arguments, as none were passed.
  RegistApis(env.get(), 0);
  RegistApis(env.get(), -2);

  // From here on the same entry points change nothing. FreeMem is a known name not yet in the
  // list, so the unchanged size shows that the pass, not the name, refused it.
  env->first_run = false;
  EXPECT_TRUE(IsRegistered(env.get()));
  RegistLuaName(env.get(), "LATE");
  RegistOutputInfo(env.get(), &second);
  RegistApis(env.get(), 1, "FreeMem");
  EXPECT_EQ(env->GetCurIndiname(), "LUA");
  EXPECT_EQ(env->GetAllOutputs().at("B")->size(), 1u);
  EXPECT_EQ(env->GetAllDependencyApis().size(), 1u);
}

// An unterminated 16-byte name is read within its field.
TEST(EntryPoints, AFullNameFieldIsReadWithinItsBytes) {
  Env env = NewEnv();
  env->SetObjects({"A"});
  OutputInfo info{};
  // Both text fields are filled to their last byte with no terminator, so a plain string read
  // would run on into the next field.
  std::memset(info.name, 'N', sizeof info.name);
  std::memset(info.title, 'T', sizeof info.title);
  RegistOutputInfo(env.get(), &info);
  env->first_run = false;
  env->NextObject();
  MemBlock* values = AllocMemWithInit(3, 1.0);
  // The name passed has 17 letters and the field 16, so the match must compare no more than the
  // field holds.
  Output(env.get(), values, "NNNNNNNNNNNNNNNNN");  // the 16 bytes and more
  FreeMem(values);
  ASSERT_NE(env->GetAllOutputs().at("A")->front().block, nullptr);
  Table table(env->FormulaOutputsToTable());
  table_t* line = table_get_table(table_get_table(table.get(), 0, 1), 0, 0);
  const char* cell = static_cast<const char*>(table_get_buff(line, 0, table_col_index(line, "name")));
  // The length is given because the cell, too, is full and has no terminator.
  EXPECT_EQ(std::string(cell, 16), std::string(16, 'N'));
}

// One object with one output of `slots` values, stored after the look-back.
struct Stored {
  Env env = NewEnv();
  explicit Stored(int slots, int lookback, int invalid_head = 0, DataPeriod period = kPeriodDay) {
    env->SetObjects({"600000.SH"});
    env->SetPeriod(period);
    // Two outputs share the name LINE to show which one is written, and NOTOUT never receives a
    // block.
    env->SetOutputInfo({Info("LINE"), Info("LINE"), Info("NOTOUT")});
    env->first_run = false;
    env->dp_offset = lookback;
    env->NextObject();
    MemBlock* block = AllocMem(slots);
    // Each value equals its index, so the first value left after a cut tells how many slots were
    // dropped. The slots before invalid_head keep what AllocMem gave them and count as invalid.
    for (int i = invalid_head; i < slots; ++i) block->data[i] = i;
    Output(env.get(), block, "LINE");
    // The environment's stored output does not depend on this block any more, so the caller frees
    // it as a script would.
    FreeMem(block);
  }
  const OutputInfo& Line() { return env->GetAllOutputs().at("600000")->front(); }
};

TEST(Results, StoredOutputsDropTheLookBack) {
  // A look-back of 20 on 120 slots leaves 100, beginning with the value 20. One of 150 exceeds the
  // block, so nothing is dropped, and the whole-history value behaves the same. Ten invalid slots
  // at the head are kept and reported as offset 10.
  struct Case {
    int slots, lookback, invalid_head;
    int stored, offset;
    double first;
  };
  // clang-format off
  const Case cases[] = {
      {120, 20, 0, 100, 0, 20},
      {120, 150, 0, 120, 0, 0},
      {100, 0, 10, 100, 10, 10},
      {100, 2147483647, 0, 100, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    Stored s(c.slots, c.lookback, c.invalid_head);
    ASSERT_NE(s.Line().block, nullptr);
    EXPECT_EQ(s.Line().block->count, c.stored) << c.slots << " " << c.lookback;
    EXPECT_EQ(s.Line().offset, c.offset);
    EXPECT_EQ(s.Line().block->data[c.offset], c.first);
    EXPECT_EQ((*s.env->GetAllOutputs().at("600000"))[1].block, nullptr)
        << "Output writes the first of a name";
  }
}

TEST(Results, ValueWidthsFollowOutOffsetAndOffset) {
  // The block has 100 slots with 5 invalid at the head. Values start at out_offset plus offset: 30
  // + 5 = 35 leaves 65, 94 + 5 = 99 leaves one, and from 95 on nothing is left. An intraday period
  // ignores out_offset, so 100 - 5 = 95 values remain, starting at 5.
  struct Case {
    int out_offset;
    DataPeriod period;
    int values;
    float first;
  };
  // clang-format off
  const Case cases[] = {
      {30, kPeriodDay, 65, 35}, {100, kPeriodDay, 0, 0}, {95, kPeriodDay, 0, 0}, {94, kPeriodDay, 1, 99},
      {30, kPeriodIntraday, 95, 5},
  };
  // clang-format on
  for (const Case& c : cases) {
    Stored s(100, 0, 5, c.period);
    s.env->out_offset = c.out_offset;
    Table table(s.env->FormulaOutputsToTable());
    ASSERT_TRUE(table);
    table_t* lines = table_get_table(table.get(), 0, table_col_index(table.get(), "result"));
    ASSERT_EQ(table_rows(lines), 3);
    table_t* line = table_get_table(lines, 0, 0);
    const int value = table_col_index(line, "value");
    // The column size is in bytes, four for each float.
    EXPECT_EQ(table_col_size(line, value), 4 * c.values) << c.out_offset;
    EXPECT_EQ(table_get_int(line, 0, table_col_index(line, "offset")), 5);
    if (c.values) {
      float got;
      // The cell is raw bytes, so the float is copied out and not read through a cast pointer.
      std::memcpy(&got, table_get_buff(line, 0, value), 4);
      EXPECT_EQ(got, c.first);
    }
    table_t* missing = table_get_table(lines, 2, 0);
    EXPECT_EQ(table_col_size(missing, table_col_index(missing, "value")), 0) << "no block, no values";
  }
}

TEST(Results, TheTableCellsHoldTheDescriptionsCut) {
  Env env = NewEnv();
  // The first code has 20 characters and its cell 16 bytes, so it is cut and left without a
  // terminator; B fits and keeps one.
  env->SetObjects({"ABCDEFGHIJKLMNOPQRST", "B"});
  env->SetOutputInfo({Info("X")});
  _DrawInfo draw{};
  draw.type = 3;
  // Width and attrib exceed 16 bits: 0x10005 arrives as 5 and 0x1FFFF as 0xFFFF, while a lastcalc
  // of -1 must keep its sign.
  draw.width = 0x10005;
  draw.attrib = 0x1FFFF;
  draw.lastcalc = -1;
  draw.color = 255;
  draw.texts = {"买入", "b"};
  draw.points = {{4, 1.5, 7}, {9, 2.25, 8}};
  // Key 2 is given before key 1, yet the rows come out by key: row 0 is the empty draw of key 1
  // and row 1 the one filled above.
  env->SetDrawInfo({{2, draw}, {1, _DrawInfo{}}});
  // An empty set must leave the draws already stored as they are; the two rows checked below
  // depend on it.
  env->SetDrawInfo({});
  Table table(env->FormulaOutputsToTable());
  ASSERT_EQ(table_rows(table.get()), 2);
  EXPECT_EQ(std::string(static_cast<const char*>(table_get_buff(table.get(), 0, 0)), 16),
            "ABCDEFGHIJKLMNOP");
  EXPECT_STREQ(static_cast<const char*>(table_get_buff(table.get(), 1, 0)), "B");
  table_t* line = table_get_table(table_get_table(table.get(), 0, 1), 0, 0);
  EXPECT_EQ(table_get_int(line, 0, table_col_index(line, "valueType")), 3);
  EXPECT_EQ(table_get_int(line, 0, table_col_index(line, "move")), 1);
  EXPECT_EQ(table_get_int(line, 0, table_col_index(line, "attrib")), 2);
  EXPECT_EQ(table_get_int(line, 0, table_col_index(line, "color")), 0xFF00);
  EXPECT_EQ(table_get_int(line, 0, table_col_index(line, "varpos")), 7);
  EXPECT_EQ(table_get_int(line, 0, table_col_index(line, "attribex")), 9);
  table_t* draws = table_get_table(table.get(), 0, 2);
  ASSERT_EQ(table_rows(draws), 2);
  EXPECT_EQ(table_get_int(draws, 0, 0), 0) << "ascending draw keys";
  EXPECT_EQ(table_get_int(draws, 1, table_col_index(draws, "type")), 3);
  EXPECT_EQ(table_get_int(draws, 1, table_col_index(draws, "width")), 5);
  EXPECT_EQ(table_get_uint(draws, 1, table_col_index(draws, "attrib")), 0xFFFFu);
  EXPECT_EQ(table_get_uint(draws, 1, table_col_index(draws, "instdata")), 65535u);
  EXPECT_EQ(table_get_int(draws, 1, table_col_index(draws, "lastcalc")), -1);
  table_t* texts = table_get_table(draws, 1, table_col_index(draws, "textdata"));
  ASSERT_EQ(table_rows(texts), 2);
  EXPECT_STREQ(table_get_str(texts, 0, 0), "买入");
  table_t* points = table_get_table(draws, 1, table_col_index(draws, "drawdata"));
  ASSERT_EQ(table_rows(points), 2);
  EXPECT_EQ(table_get_int(points, 1, 0), 9);
  // 2.25 is exact in a float, so the double narrowed for the cell can be compared for equality.
  EXPECT_EQ(table_get_float(points, 1, 1), 2.25f);
  EXPECT_EQ(table_get_int(points, 1, 2), 8);
}

// Posting is over for this test's process: the table made for the chart is
// released, not left in the handle table.
TEST(Results, ARefusedPostReleasesItsTable) {
  // The scheduler belongs to the whole process and is not started again here, so DataUpdate has
  // its post refused.
  cmd_system::CmdScheduler::GetInstance()->UnInit();
  Stored s(10, 0);
  qor_core_test::TestObject chart;
  s.env->AddObj(1, &chart);
  // Counted after the environment and the chart are set up, so a difference can only come from
  // DataUpdate.
  const size_t handles = qor_platform::HandleTable::Instance().Count();
  s.env->DataUpdate(0, false);
  EXPECT_EQ(qor_platform::HandleTable::Instance().Count(), handles);
  EXPECT_TRUE(chart.Calls().empty());
}

TEST(ModuleLog, IsAttachedToItsConfigurationAtLoad) { EXPECT_TRUE(ModuleLog().ExsitCategory("formula")); }

TEST(Catalogue, LookupsAreExactAndShareTheRecord) {
  FormulaAPIQuery query;
  const FormulaAPIInfo* alloc = FormulaManager::GetInstance()->GetInfo("AllocMem");
  ASSERT_NE(alloc, nullptr);
  // The same pointer, not an equal copy: both lookups lead to one record.
  EXPECT_EQ(query.FindAPI("AllocMem"), alloc);
  EXPECT_EQ(FormulaManager::GetInstance()->GetInfo("allocmem"), nullptr);
  EXPECT_EQ(FormulaManager::GetInstance()->GetInfo(""), nullptr);
  EXPECT_EQ(query.FindAPI("FREEMEM"), nullptr);
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t result;
    size_t params;
    const char* prototype;
  };
  // clang-format off
  const Case cases[] = {
      {"AllocMem", 0x10000010, 3, 1, "void * AllocMem(int);"},
      {"AllocMemWithInit", 0x10000010, 3, 2, "void * AllocMemWithInit(int,double);"},
      {"CloneMem", 0x10000010, 3, 1, "void * CloneMem(const void *);"},
      {"FillMem", 0x10000000, 3, 2, "void * FillMem(void *,double);"},
      {"FreeMem", 0x10000000, 0, 1, "void FreeMem(void *);"},
  };
  // clang-format on
  const auto& records = FormulaManager::GetInstance()->Records();
  // Other records may be registered before these, so the first position is searched for; the five
  // must then follow one another without a gap.
  size_t at = 0;
  while (at < records.size() && records[at]->name != "AllocMem") ++at;
  for (const Case& c : cases) {
    // Ends the test before an index past the records, also when the search above found nothing.
    ASSERT_LT(at, records.size());
    const FormulaAPIInfo* record = records[at++];
    EXPECT_EQ(record->name, c.name) << "registration order";
    EXPECT_EQ(record->flags, c.flags);
    EXPECT_EQ(record->result_type, c.result);
    EXPECT_EQ(record->params.size(), c.params);
    // Both limits equal the number of parameters, so none of these functions has an optional
    // argument.
    EXPECT_EQ(record->min_args, static_cast<int32_t>(c.params));
    EXPECT_EQ(record->max_args, static_cast<int32_t>(c.params));
    EXPECT_EQ(record->library, "qor_formula");
    EXPECT_FALSE(record->description.empty());
    // A fresh string for each record, so no text of the one before can be left in it.
    std::string prototype;
    record->prototype_writer(record->name, prototype);
    EXPECT_EQ(prototype, c.prototype);
  }
}

}  // namespace
}  // namespace qor_formula
