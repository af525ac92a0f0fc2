/*
 * Turns request texts into parsed views and checks the conditions, the fields and the service key
 * built from them, then compares views in pairs. A text goes through View, which attaches a
 * Request and builds the view. Strings and Numbers then fetch one condition by name and kind, and
 * Values prints its values. The coverage tests pass two built sets to IsCoveredBy, whose answer
 * depends on the argument order, and to SameConditions. The pointers the helpers return are used
 * while the view they came from is still held.
 */
#include "feedhub/request/conditions_internal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "feedhub/util/text_key_internal.h"

namespace {

using feedhub::CondBase;
using feedhub::ConditionSet;
using feedhub::IsCoveredBy;
using feedhub::kCondNumber;
using feedhub::kCondString;
using feedhub::NumberCondition;
using feedhub::ParsedRequst;
using feedhub::Request;
using feedhub::RequestKey;
using feedhub::SameConditions;
using feedhub::StringCondition;

// A failed build is reported with its text but does not stop the test, so the view is returned
// either way.
std::shared_ptr<ParsedRequst> View(const std::string& text) {
  auto view = std::make_shared<ParsedRequst>();
  view->Attach(std::make_shared<Request>(text));
  EXPECT_TRUE(view->Build()) << text;
  return view;
}

// The cast relies on FindCondition returning only a condition of the kind asked for. A null result
// stays null through the cast, so callers can test for absence.
const StringCondition* Strings(const ParsedRequst& v, const std::string& name) {
  const CondBase* c = v.conditions().FindCondition(name, kCondString);
  return static_cast<const StringCondition*>(c);
}

const NumberCondition* Numbers(const ParsedRequst& v, const std::string& name) {
  return static_cast<const NumberCondition*>(v.conditions().FindCondition(name, kCondNumber));
}

// The brackets keep empty values visible: "A,,B," prints as [A][][B][]. The pointer must not be
// null.
std::string Values(const StringCondition* s) {
  std::string out;
  for (std::string_view v : s->values) out += "[" + std::string(v) + "]";
  return out;
}

TEST(Conditions, StringConditions) {
  auto one = View("/q?where=obj={0}");
  ASSERT_NE(Strings(*one, "obj"), nullptr);
  EXPECT_EQ(Values(Strings(*one, "obj")), "[{0}]");
  EXPECT_TRUE(Strings(*one, "obj")->has_values);

  auto two = View("/q?where=market={0},SH");
  EXPECT_EQ(Values(Strings(*two, "market")), "[{0}][SH]");
  EXPECT_EQ(Strings(*two, "market")->key_set.size(), 2u);

  // Another "=" item adds its values; another operator adds nothing.
  auto more = View("/q?where=obj=A,B;obj=C;obj>=A");
  EXPECT_EQ(Values(Strings(*more, "obj")), "[A][B][C]");
  // "obj" already has a string condition from its "=" item, so the later ">=" item makes no number
  // condition beside it.
  EXPECT_EQ(Numbers(*more, "obj"), nullptr);

  // Empty pieces are values too.
  auto empty_piece = View("/q?where=obj=A,,B,");
  // The trailing comma counts here and gives a fourth, empty value.
  EXPECT_EQ(Values(Strings(*empty_piece, "obj")), "[A][][B][]");
}

TEST(Conditions, NumberRangesNarrow) {
  // Bounds are inclusive integers, so "t>5" is stored as 6 and "t<5" as 4. Repeated items only
  // narrow: ">=1" then ">=3" gives 3, and "<=9" then "<=7" gives 7. The "=" item after "t>=1"
  // leaves the range alone. In the last row there is no integer below the limit, so the bound
  // stays at INT64_MIN instead of wrapping round.
  struct Case {
    const char* where;
    bool has_lower;
    int64_t lower;
    bool has_upper;
    int64_t upper;
  } cases[] = {
      {"time>=20130313000000", true, 20130313000000, false, feedhub::kStartUpper},
      {"t>5", true, 6, false, feedhub::kStartUpper},
      {"t<5", false, feedhub::kStartLower, true, 4},
      {"t>=1;t>=3;t<=9;t<=7", true, 3, true, 7},
      {"t>=1;t=5", true, 1, false, feedhub::kStartUpper},
      {"t<-9223372036854775808", false, feedhub::kStartLower, true, INT64_MIN},
  };
  for (const Case& c : cases) {
    auto v = View(std::string("/q?where=") + c.where);
    // The first row calls its condition "time" and the others "t", so both names are tried.
    const NumberCondition* n = Numbers(*v, "t") ? Numbers(*v, "t") : Numbers(*v, "time");
    ASSERT_NE(n, nullptr) << c.where;
    EXPECT_EQ(n->has_lower, c.has_lower) << c.where;
    EXPECT_EQ(n->lower, c.lower) << c.where;
    EXPECT_EQ(n->has_upper, c.has_upper) << c.where;
    EXPECT_EQ(n->upper, c.upper) << c.where;
  }
  // An unset bound holds a placeholder inside the int64_t range. The last row stores an upper
  // bound below this one, so has_lower and has_upper, not the values, tell whether a bound was
  // given.
  EXPECT_EQ(feedhub::kStartLower, -1152921504606846977);
}

TEST(Conditions, ItemsWithoutNameOrValueBuildNothing) {
  // "a=" lacks a value and "=5" a name, which leaves "b" alone. In the field list the empty pieces
  // are dropped, so x and y remain.
  auto v = View("/q?where=a=;=5;b=1&field=,x,,y");
  EXPECT_EQ(v->conditions().conditions().size(), 1u);
  EXPECT_NE(Strings(*v, "b"), nullptr);
  EXPECT_TRUE(v->conditions().field().has_fields);
  EXPECT_EQ(v->conditions().field().names.size(), 2u);
  // A list of nothing but empty pieces counts as no field list at all.
  auto none = View("/q?field=,");
  EXPECT_FALSE(none->conditions().field().has_fields);
}

TEST(Conditions, FindConditionTakesTailsFromTheGreatestName) {
  auto v = View("/q?where=j=1;obj=A;time>=5");
  EXPECT_EQ(Values(Strings(*v, ".obj")), "[A]");  // a full column name
  EXPECT_EQ(Values(Strings(*v, "obj")), "[A]");
  // A stored name must be a tail of the name asked for, and neither "time", "obj" nor "j" ends
  // ".ob".
  EXPECT_EQ(Strings(*v, ".ob"), nullptr);
  EXPECT_EQ(v->conditions().FindCondition("obj", kCondNumber), nullptr);  // wrong kind
  EXPECT_NE(Numbers(*v, ".A.time"), nullptr);
  // "j" and "obj" both end ".obj": the greater name wins.
  EXPECT_EQ(Values(Strings(*v, "xobj")), "[A]");
}

TEST(Conditions, BuildOnceAndRebuild) {
  ConditionSet empty;
  EXPECT_FALSE(empty.Build());  // no request
  // The first call marks the set as built even though it failed, so true from a later call does
  // not prove that there are conditions.
  EXPECT_TRUE(empty.Build());   // built already
  auto v = View("/q?where=obj=A");
  uint64_t key = v->conditions().service().key;
  // A rebuild has to drop the old conditions first, or the value would show up twice, as [A][A].
  EXPECT_TRUE(v->Rebuild());
  EXPECT_EQ(v->conditions().service().key, key);
  EXPECT_EQ(Values(Strings(*v, "obj")), "[A]");
}

TEST(Conditions, ServiceKeys) {
  // Mode 0: the key text's key, whatever the fields, conditions and range.
  auto a = View("/q/k?x=1&where=obj=A&start=-5&count=5");
  auto b = View("/q/k?field=f&x=1&where=obj=B");
  const std::string key_text = "service=/q/k&x=1";
  EXPECT_EQ(a->conditions().service().key, datamodule_util::TextKey(key_text.data(), key_text.size()));
  EXPECT_EQ(a->conditions().service().key, b->conditions().service().key);
  // Any other mode: the whole request without the "&" after the service.
  auto c = View("/q/k?x=1&field=f&where=obj=A&start=2&count=3&response_mode=1");
  const std::string full = "/q/k&x=1&field=f&where=obj=A&start=2&count=3&response_mode=1";
  EXPECT_EQ(RequestKey(*c->request()), datamodule_util::TextKey(full.data(), full.size()));
  // The same segments in another order give the same key. In e only the count differs, 4 for 3,
  // and the key changes, because in this mode the range is part of it.
  auto d = View("/q/k?response_mode=1&x=1&where=obj=A&field=f&start=2&count=3");
  EXPECT_EQ(c->conditions().service().key, d->conditions().service().key);
  auto e = View("/q/k?response_mode=1&x=1&where=obj=A&field=f&start=2&count=4");
  EXPECT_NE(c->conditions().service().key, e->conditions().service().key);
}

// Each row asks whether the answer to b would also serve a. With start=5 and count=10, a wants
// rows 5 to 14: they lie within 1 to 20 but not within 1 to 10. A count of 0 runs on without an
// end, so start=-5 needs the last five rows, which the last ten contain.
TEST(Coverage, Table) {
  struct Case {
    const char* a;
    const char* b;
    bool covered;
  } cases[] = {
      {"/q?where=obj=A", "/q?where=obj=A,B", true},
      {"/q?where=obj=A,B", "/q?where=obj=A", false},
      {"/q?where=obj=A&start=-10&count=10", "/q?where=obj=A&start=-20&count=20", true},
      {"/q?where=obj=A&start=1&count=10", "/q?where=obj=A&start=-20&count=20", false},  // signs differ
      {"/q?where=obj=A&start=-30&count=30", "/q?where=obj=A&start=-20&count=20", false},
      {"/q?where=obj=A&start=5&count=10", "/q?where=obj=A&start=1&count=20", true},
      {"/q?where=obj=A&start=5&count=10", "/q?where=obj=A&start=1&count=10", false},
      {"/q?where=obj=A&start=5&count=0", "/q?where=obj=A&start=1&count=10", false},  // 0: all rows
      {"/q?where=obj=A&start=-5&count=0", "/q?where=obj=A&start=-10&count=10", true},
      {"/q?where=obj=A&start=-3&count=10", "/q?where=obj=A&start=1&count=0", true},  // b asks for all
      {"/q?field=a", "/q?field=a,b", true},
      {"/q?field=a,c", "/q?field=a,b", false},
      {"/q", "/q?field=a", false},  // a wants every field
      {"/q?field=a", "/q", true},
      {"/q", "/r", false},  // another kind of data
      {"/q?x=1", "/q?x=2", false},
      {"/q?where=t>=3;t<=7", "/q?where=t>=1;t<=9", true},
      {"/q?where=t>=1;t<=9", "/q?where=t>=3;t<=7", false},
      {"/q?where=obj=A", "/q?where=obj=A;t>=1", false},  // a lacks b's range
      {"/q?where=obj=A;t>=1", "/q?where=obj=A", true},   // a narrower
      // With a limited range the conditions must be the same, bounds included.
      {"/q?where=t>=3;t<=7&start=1&count=5", "/q?where=t>=1;t<=9&start=1&count=10", false},
      {"/q?where=obj=A&start=1&count=5", "/q?where=obj=A,B&start=1&count=10", true},
      // Mode 1 matches only the identical request, and then covers it.
      {"/q?where=obj=A&response_mode=1&start=2&count=3", "/q?where=obj=A&response_mode=1&start=2&count=3",
       true},
      {"/q?where=obj=A&response_mode=1&start=2&count=3", "/q?where=obj=A&response_mode=1&start=2&count=4",
       false},
  };
  for (const Case& c : cases) {
    auto a = View(c.a), b = View(c.b);
    EXPECT_EQ(IsCoveredBy(a->conditions(), b->conditions()), c.covered) << c.a << " by " << c.b;
  }
}

TEST(Coverage, OrderOfSegmentsAndItemsDoesNotMatter) {
  auto a = View("/q/k?x=1&where=obj=A;time>=1&start=-5&count=5&field=f,g");
  auto b = View("/q/k?field=g,f&count=5&where=time>=1;obj=A&start=-5&x=1");
  EXPECT_EQ(a->conditions().service().key, b->conditions().service().key);
  EXPECT_TRUE(SameConditions(a->conditions(), b->conditions()));
  // Coverage in both directions is what two equal requests must give.
  EXPECT_TRUE(IsCoveredBy(a->conditions(), b->conditions()));
  EXPECT_TRUE(IsCoveredBy(b->conditions(), a->conditions()));
  // Only the lower bound of "time" differs between the conditions, 2 for 1, and that is enough to
  // make them unequal.
  auto c = View("/q/k?x=1&where=obj=A;time>=2");
  EXPECT_FALSE(SameConditions(a->conditions(), c->conditions()));
}

}  // namespace
