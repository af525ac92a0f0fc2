// The data groups' request strings, exact, and the merge of the used
// built-ins' data needs.
#include <gtest/gtest.h>

#include <memory>

#include "formula/runtime/environment.h"
#include "formula/runtime/merge_req_group.h"

namespace qor_formula {
namespace {

// These tests compare whole request strings, so the order of parameters, stray separators and
// empty fields are all part of what is fixed. An environment supplies the objects, period and time
// bounds, a callback looked up by group number turns it and a set of field names into the text,
// and MergeAPIReq gathers those sets from the built-ins' dependencies. The MergeReqGroup instance
// is shared by the tests, and each calls Init before looking up a callback. Environments are given
// back through Release.
struct Releaser {
  void operator()(Environment* env) const { env->Release(); }
};
using Env = std::unique_ptr<Environment, Releaser>;

// The expected texts show this moment as 20150320000640, the UTC clock, so the result must not
// depend on the machine's time zone.
constexpr int32_t k20150320 = 1426810000;  // 2015-03-20 00:06:40 UTC

Env NewEnv(DataPeriod period, int32_t start, int32_t end) {
  Env env(Environment::NewInstace());
  // One code has a market suffix and one has none; the requests below list both without it, as
  // 600000,000001.
  env->SetObjects({"600000.SH", "000001"});
  env->SetPeriod(period);
  env->settings->cycle_start = start;
  env->settings->cycle_end = end;
  return env;
}

TEST(RequestBuilders, BarsOfTheCalculatedObject) {
  MergeReqGroup::GetInstance()->Init();
  auto build = MergeReqGroup::GetInstance()->GetGroupCallback(4001);
  ASSERT_NE(build, nullptr);
  Env day = NewEnv(kPeriodDay, -1, -1);
  // Bounds of -1 mean no limit, so no time condition follows the objects.
  EXPECT_EQ(build(*day, {"close", "time"}),
            "service=quote&type=kline&k_period=1d&field=close,time&where=obj=600000,000001"
            "&response_times=-1&response_mode=0");
  day->settings->cycle_start = k20150320;
  // One day after the start, which the request writes as 20150321000640.
  day->settings->cycle_end = k20150320 + 86400;
  day->SetSplit("1");
  // With no fields the whole field parameter is left out, not written empty, and the split setting
  // adds k_split=1.
  EXPECT_EQ(build(*day, {}),
            "service=quote&type=kline&k_period=1d&k_split=1&where=obj=600000,000001"
            ";time>=20150320000640;time<=20150321000640&response_times=-1&response_mode=0");

  Env tick = NewEnv(kPeriodTick, -1, -1);
  // Ticks have their own names: close is asked for as price, high adds no name of its own, and
  // volume comes first whatever else was asked for.
  EXPECT_EQ(build(*tick, {"close", "high", "volume"}),
            "service=quote&type=tick&field=volume,price&where=obj=600000,000001&response_times=-1&"
            "response_mode=0");
  EXPECT_EQ(
      build(*tick, {"close"}),
      "service=quote&type=tick&field=price&where=obj=600000,000001&response_times=-1&response_mode=0");

  Env minutes = NewEnv(kPeriodIntraday, -1, -1);
  // Intraday bars are requested as one-minute bars, with get_prefix=1 added.
  EXPECT_EQ(build(*minutes, {"time"}),
            "service=quote&type=kline&k_period=1m&get_prefix=1&field=time&where=obj=600000,000001"
            "&response_times=-1&response_mode=0");
}

TEST(RequestBuilders, EveryOtherGroup) {
  MergeReqGroup* merge = MergeReqGroup::GetInstance();
  merge->Init();
  // A second Init must leave every lookup below working.
  merge->Init();
  // The end lies 60 seconds after the start, yet among these groups only 1024 writes it, as
  // 20150320000740.
  Env env = NewEnv(kPeriodDay, k20150320, k20150320 + 60);
  // Group 5001 asks for this market code in place of the object list.
  env->SetMarket("000001");
  const MergeReqGroup::FieldSet none;
  const MergeReqGroup::FieldSet two{"a", "b"};
  // Groups differ in how they treat fields: 1003 puts time before them and leaves a trailing comma
  // when there are none, while 1021, 1024 and 1029 ignore the names they are given.
  struct Case {
    int32_t group;
    const MergeReqGroup::FieldSet* fields;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {1003, &two, "service=quote&type=tick&k_period=1d&field=time,a,b&where=obj=600000,000001;time>=20150320000640;&response_times=-1&response_mode=0"},
      {1006, &none, "service=quote&type=mmpex&k_period=1d&field=time,&where=obj=600000,000001;time>=20150320000640;&response_times=-1&response_mode=0"},
      {1021, &two, "service=quote&type=l2min&where=obj=600000,000001;time>=20150320000640;&response_times=-1&response_mode=0&cache_timeout=0"},
      {1024, &two, "service=quote&type=split&k_period=1d&where=obj=600000,000001;time>=20150320000640;time<=20150320000740;&response_times=-1&response_mode=0&cache_timeout=0"},
      {1027, &none, "service=objinfo&type=base&field=&where=obj=600000,000001;&response_times=1&response_mode=0"},
      {1028, &two, "service=objinfo&type=getinfo&field=time,a,b&where=obj=600000,000001;&response_times=1"},
      {1029, &two, "service=finance&type=basic_finance&where=obj=600000,000001;&response_times=1&response_mode=0"},
      {5001, &two, "service=quote&type=kline&k_period=1d&field=time,a,b&where=obj=000001;time>=20150320000640;&response_times=1&response_mode=0"},
      {6001, &two, "/quote/min?get_prefix=1&field=time,a,b&where=obj=600000,000001&response_times=-1&response_mode=0"},
  };
  // clang-format on
  for (const Case& c : cases) {
    auto build = merge->GetGroupCallback(c.group);
    ASSERT_NE(build, nullptr) << c.group;
    EXPECT_EQ(build(*env, *c.fields), c.text) << c.group;
  }
  // Showing the auction removes get_prefix=1 from group 6001, and the separator after it stays,
  // giving "?&field".
  env->ShowAuction(true);
  EXPECT_EQ(merge->GetGroupCallback(6001)(*env, none),
            "/quote/min?&field=time,&where=obj=600000,000001&response_times=-1&response_mode=0");
  // Group 1026 has a builder but is not registered, so a lookup gives null and the text is checked
  // by calling the function directly.
  EXPECT_EQ(merge->GetGroupCallback(1026), nullptr);
  EXPECT_EQ(MergeReqGroup::Group1026_Callback(*env, none),
            "service=infonotice&type=noticestat&where=obj=600000,000001;&response_times=1");
  // No start: 4001 leaves the bound out, the others write it empty.
  Env open = NewEnv(kPeriodDay, 0, -1);
  // Replaces the two objects set by NewEnv, so the list is written as an empty "obj=".
  open->SetObjects({});
  EXPECT_EQ(
      merge->GetGroupCallback(1021)(*open, none),
      "service=quote&type=l2min&where=obj=;time>=;&response_times=-1&response_mode=0&cache_timeout=0");
}

TEST(RequestBuilders, MergeGathersEachGroupsFieldsOnce) {
  exprfront::APIInfo bars, info, group_only;
  bars.dependencies = {{4001, "close"}, {4001, "open"}, {1027, "type"}};
  info.dependencies = {{4001, "close"}};
  // A need of the group alone: the group is asked for, no empty name.
  group_only.dependencies = {{4001, ""}, {1021, ""}};
  // The result starts with an entry for 1029 to show that merging adds to what the caller passes
  // in and does not clear it.
  MergeReqGroup::MergeResult merged{{1029, {"x"}}};
  MergeReqGroup* merge = MergeReqGroup::GetInstance();
  merge->MergeAPIReq({&bars, &info, &group_only}, merged);
  // Two built-ins need close from 4001 and it appears once. The empty name creates group 1021 with
  // an empty set and adds nothing to 4001.
  EXPECT_EQ(merged, (MergeReqGroup::MergeResult{
                        {1021, {}}, {1027, {"type"}}, {1029, {"x"}}, {4001, {"close", "open"}}}));
  merge->Init();
  Env day = NewEnv(kPeriodDay, -1, -1);
  // The merged set goes straight into the builder, as the two steps are meant to fit together; an
  // empty name left in it would show as a stray comma.
  EXPECT_EQ(merge->GetGroupCallback(4001)(*day, merged[4001]),
            "service=quote&type=kline&k_period=1d&field=close,open&where=obj=600000,000001"
            "&response_times=-1&response_mode=0");
}

}  // namespace
}  // namespace qor_formula
