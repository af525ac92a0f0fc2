/*
 * Tests how a new request is matched against the pending ones in the request table and then
 * absorbed, merged or added. The fixture makes views through the manager and can enter them in the
 * table directly, so a test controls what is pending before it calls MergeOrAdd, SearchRelated or
 * BuildMerged. Merged requests are compared as canonical text, which shows every key. The last
 * test drives the table with random requests and holds its indexed query against
 * RelatedByDefinition, a plain check of one member at a time. That comparison includes the order
 * of entry, so the test's member list has to follow the table step by step.
 */
#include "feedhub/request/request_table_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "feedhub/module/tests/log_capture.h"
#include "feedhub/request/request_manager_internal.h"

namespace {

using feedhub::CRequestManager;
using feedhub::ParsedPtr;
using feedhub::Request;
using feedhub::RequestPtr;
using feedhub::RequestTable;

// The test framework builds a new fixture for each test, so every test starts with its own manager
// and no pending requests.
class RequestManagerTest : public ::testing::Test {
 protected:
  // The view is not entered in the table, which lets a test use it as the request that asks.
  ParsedPtr View(const std::string& text) {
    return manager_.MakeParsedRequst(std::make_shared<Request>(text));
  }
  // Goes straight to the table instead of through MergeOrAdd, so the request is stored as it is,
  // even if it could merge with one already there.
  ParsedPtr Pending(const std::string& text) {
    ParsedPtr v = View(text);
    manager_.table().Add(v);
    return v;
  }
  // The canonical text of a request, as a merged request is written.
  static std::string Canonical(const std::string& text) {
    // Lets an expected result be written briefly: "/q?where=obj=A" expands to the full text with
    // every default. The result of Parse is not checked, so the text passed in must be one that
    // parses.
    Request r(text);
    r.Parse();
    std::string out;
    r.ToCanonical(out);
    return out;
  }
  CRequestManager manager_;
};

// The last 10 rows lie within the last 30, so nothing new has to be sent. to_send stays null,
// related names the pending request whose answer will serve, and the table keeps its size.
TEST_F(RequestManagerTest, AWiderPendingRequestAbsorbsANewOne) {
  ParsedPtr pending = Pending("/q/k?field=a&where=obj=A&start=-30&count=30");
  ParsedPtr fresh = View("/q/k?field=a&where=obj=A&start=-10&count=10");
  std::vector<ParsedPtr> related;
  ParsedPtr to_send;
  EXPECT_EQ(manager_.MergeOrAdd(related, fresh, to_send), CRequestManager::kAbsorbed);
  EXPECT_EQ(to_send, nullptr);
  ASSERT_EQ(related.size(), 1u);
  EXPECT_EQ(related[0], pending);
  EXPECT_EQ(manager_.table().size(), 1u);
}

TEST_F(RequestManagerTest, ARequestWithoutRelatedOnesIsAddedAsAFreshView) {
  Pending("/q/k?where=obj=A,B");
  ParsedPtr fresh = View("/q/k?where=obj=C&id=4");
  std::vector<ParsedPtr> related;
  ParsedPtr to_send;
  EXPECT_EQ(manager_.MergeOrAdd(related, fresh, to_send), CRequestManager::kAdded);
  ASSERT_NE(to_send, nullptr);
  // The table gets a separate view with its own Request of the same text. The caller's view is not
  // the one that is pending, so later lookups must use to_send.
  EXPECT_NE(to_send, fresh);
  EXPECT_NE(to_send->request(), fresh->request());
  EXPECT_EQ(to_send->request()->text, fresh->request()->text);
  EXPECT_TRUE(manager_.table().Contains(to_send));
  EXPECT_EQ(manager_.table().size(), 2u);
}

TEST_F(RequestManagerTest, RelatedRequestsMergeIntoOneThatReplacesThem) {
  // The shared value B makes the two related, yet neither covers the other: A is missing from one
  // and C from the other. That leaves merging as the outcome.
  ParsedPtr pending = Pending("/quote/snap?where=obj=A,B");
  ParsedPtr fresh = View("/quote/snap?where=obj=B,C&id=9");
  std::vector<ParsedPtr> related;
  ParsedPtr to_send;
  EXPECT_EQ(manager_.MergeOrAdd(related, fresh, to_send), CRequestManager::kMerged);
  ASSERT_NE(to_send, nullptr);
  // The new member widened the conditions: the range is everything.
  EXPECT_EQ(to_send->request()->text,
            "/quote/snap?field=&where=obj=A,B,C&start=1&count=0&response_times=1&response_mode=0"
            "&cache_timeout=-1&request_timeout=-1&dc_wait_sync=0&ds_wait_sync=2&id=9"
            "&cache_range_expand=0&cache_field_expand=0&request_code=ansi");
  // The id is taken from the new request; the pending one had the default 0.
  EXPECT_EQ(to_send->request()->id, 9);
  ASSERT_EQ(related.size(), 1u);
  // The replaced request has left the table, but the caller still receives it here.
  EXPECT_EQ(related[0], pending);
  EXPECT_FALSE(manager_.table().Contains(pending));
  EXPECT_TRUE(manager_.table().Contains(to_send));
  EXPECT_EQ(manager_.table().size(), 1u);
}

TEST_F(RequestManagerTest, ValuesThatDoNotOverlapDoNotRelate) {
  Pending("/quote/snap?where=obj=A,B");
  std::vector<ParsedPtr> out;
  // The result counts the finds of this call alone: the third search returns 0 although out was
  // not cleared after the second.
  EXPECT_EQ(manager_.SearchRelated(out, View("/quote/snap?where=obj=C")), 0);
  EXPECT_EQ(manager_.SearchRelated(out, View("/quote/snap?where=obj=B")), 1);
  EXPECT_EQ(manager_.SearchRelated(out, View("/quote/other?where=obj=B")), 0);
}

// Every row must be wide enough for both members. Rows 1 to 10 and 5 to 14 join into start=1 and
// count=14, while a start from the front and one from the end have no common range and give
// everything. A bound that one member lacks is dropped. The smaller cache_timeout wins, 30 over
// 900; an unset one acts as 600 beside 900, but stays unset if neither member sets it. For
// response_times, -1 beats 1, and 3 beats 2.
TEST_F(RequestManagerTest, MergedFieldsConditionsAndRanges) {
  struct Case {
    const char* first;
    const char* second;
    const char* merged;  // the request it must read as
  } cases[] = {
      {"/q?field=a,bb", "/q?field=c", "/q?field=a,c,bb"},
      {"/q?field=a,b", "/q", "/q"},  // one member wants every field
      {"/q?where=time>=1;time<=5", "/q?where=time>=3;time<=9", "/q?where=time>=1;time<=9"},
      {"/q?where=time>=1;time<=5", "/q?where=time>=3", "/q?where=time>=1"},
      {"/q?where=obj=A;time>=1;time<=5", "/q?where=obj=A", "/q?where=obj=A"},  // no time condition
      {"/q?where=obj=A&start=-10&count=10", "/q?where=obj=A&start=-30&count=30",
       "/q?where=obj=A&start=-30&count=30"},
      {"/q?where=obj=A&start=1&count=10", "/q?where=obj=A&start=-10&count=10", "/q?where=obj=A"},
      {"/q?where=obj=A&start=1&count=10", "/q?where=obj=A&start=5&count=10",
       "/q?where=obj=A&start=1&count=14"},
      {"/q?where=obj=A&start=3&count=5", "/q?where=obj=A&start=1&count=0", "/q?where=obj=A"},
      {"/q?where=obj=A&cache_timeout=30", "/q?where=obj=A&start=-1&count=1",
       "/q?where=obj=A&cache_timeout=30"},
      {"/q?where=obj=A&cache_timeout=30", "/q?where=obj=A&cache_timeout=900",
       "/q?where=obj=A&cache_timeout=30"},
      {"/q?where=obj=A", "/q?where=obj=A&start=-1&count=1", "/q?where=obj=A"},
      {"/q?where=obj=A", "/q?where=obj=A&cache_timeout=900", "/q?where=obj=A&cache_timeout=600"},
      {"/q?where=obj=A&response_times=1", "/q?where=obj=A&response_times=-1",
       "/q?where=obj=A&response_times=-1"},
      {"/q?where=obj=A&response_times=3", "/q?where=obj=A&response_times=2",
       "/q?where=obj=A&response_times=3"},
      // Service, extras and mode come from the first member.
      {"/q?x=1&where=obj=B,A", "/q?x=1&where=obj=CC,A", "/q?x=1&where=obj=A,B,CC"},
  };
  for (const Case& c : cases) {
    RequestPtr merged = manager_.BuildMerged({View(c.first), View(c.second)}, 0);
    ASSERT_NE(merged, nullptr);
    // Both sides are full canonical texts, so a row also checks that the keys it does not mention
    // come out at their defaults.
    EXPECT_EQ(merged->text, Canonical(c.merged)) << c.first << " + " << c.second;
  }
  // With no members there is nothing to merge, and the result is null.
  EXPECT_EQ(manager_.BuildMerged({}, 1), nullptr);
}

TEST_F(RequestManagerTest, OtherModesRelateOnlyToTheSameRequest) {
  Pending("/q?where=obj=A&start=2&count=3&response_mode=1");
  std::vector<ParsedPtr> out;
  // The order of the segments does not matter, because the key is the same; a count of 4 gives
  // another key and finds nothing.
  EXPECT_EQ(manager_.SearchRelated(out, View("/q?count=3&response_mode=1&where=obj=A&start=2")), 1);
  EXPECT_EQ(manager_.SearchRelated(out, View("/q?where=obj=A&start=2&count=4&response_mode=1")), 0);
  EXPECT_EQ(manager_.SearchRelated(out, View("/q?where=obj=A&start=2&count=3")), 0);
  // A pending mode-0 request is not filed for a mode-1 asker either.
  Pending("/q?where=obj=A");
  EXPECT_EQ(manager_.SearchRelated(out, View("/q?where=obj=A&response_mode=1")), 0);
}

TEST_F(RequestManagerTest, ARequestLackingAConditionIsFoundBeforeAndAfterItsIndexExists) {
  // Entered before any request with "obj" made its index.
  ParsedPtr early = Pending("/q?field=a");
  ParsedPtr with = Pending("/q?where=obj=A;t>=5");
  // Entered after.
  ParsedPtr late = Pending("/q?field=b");
  std::vector<ParsedPtr> out;
  // early and late have no "obj" condition and so accept any value. The request with obj=A is left
  // out, since B is not among its values.
  EXPECT_EQ(manager_.SearchRelated(out, View("/q?where=obj=B;t<=9")), 2);
  EXPECT_EQ(out, (std::vector<ParsedPtr>{early, late}));
  out.clear();
  // Now obj matches, and "t>=5" overlaps "t<=9", so all three are found.
  EXPECT_EQ(manager_.SearchRelated(out, View("/q?where=obj=A;t<=9")), 3);
  EXPECT_EQ(out, (std::vector<ParsedPtr>{early, with, late}));  // oldest first
  // Out of the table, out of every index.
  manager_.table().Remove(with);
  // A second removal of the same request does nothing, and the other two are still found.
  manager_.table().Remove(with);
  out.clear();
  EXPECT_EQ(manager_.SearchRelated(out, View("/q?where=obj=A;t<=9")), 2);
  manager_.table().Clear();
  EXPECT_EQ(manager_.SearchRelated(out, View("/q")), 0);
}

TEST_F(RequestManagerTest, DebugLinesTellTheMerge) {
  // The capture has to exist before the merge runs, or the lines would be written before it
  // listens.
  feedhub_test::LogCapture log;
  Pending("/quote/snap?where=obj=A,B");
  std::vector<ParsedPtr> related;
  ParsedPtr to_send;
  manager_.MergeOrAdd(related, View("/quote/snap?where=obj=B,C"), to_send);
  EXPECT_TRUE(log.Has(" 调试 - 请求表查询(1) 时间:"));
  EXPECT_TRUE(log.Has(" 调试 - 合并请求：/quote/snap?where=obj=A,B"));
  EXPECT_TRUE(log.Has(" 调试 - 合并请求：/quote/snap?where=obj=B,C"));
  EXPECT_TRUE(log.Has(" 调试 - 新的请求：/quote/snap?field=&where=obj=A,B,C&start=1"));
}

// The indexed query against the definition of a related request, tested
// request by request, over random tables.
bool RelatedByDefinition(const ParsedPtr& m, const ParsedPtr& r,
                         const std::set<std::string>& string_names,
                         const std::set<std::string>& number_names) {
  const auto& mc = m->conditions();
  const auto& rc = r->conditions();
  // The service key is compared first: requests for different data are unrelated whatever their
  // conditions say.
  if (mc.service().key != rc.service().key) return false;
  // For such an asker the key stands for the whole request, so equal keys already settle the
  // match.
  if (r->request()->response_mode != 0) return true;
  // Only mode-0 members are filed under fields and conditions. Another member drops out as soon as
  // the asker has a field list or a condition whose name is indexed.
  bool m_filed = m->request()->response_mode == 0;
  if (rc.field().has_fields) {
    if (!m_filed) return false;
    // A member without a field list wants every field, so it shares one with any asker.
    bool hit = !mc.field().has_fields;
    for (uint64_t k : rc.field().keys) hit = hit || mc.field().keys.count(k);
    if (!hit) return false;
  }
  for (const auto& entry : rc.conditions()) {
    // This is a lookup by exact name, unlike FindCondition, which also accepts tails.
    auto own = mc.conditions().find(entry.first);
    if (entry.second->type() == feedhub::kCondString) {
      auto* s = static_cast<const feedhub::StringCondition*>(entry.second.get());
      // A name no mode-0 member has brought in has no index, so the asker's condition excludes
      // nobody.
      if (!s->has_values || !string_names.count(entry.first)) continue;
      if (!m_filed) return false;
      // A member without string values under this name takes all of them and cannot be ruled out
      // by it.
      if (own == mc.conditions().end() || own->second->type() != feedhub::kCondString) continue;
      auto* ms = static_cast<const feedhub::StringCondition*>(own->second.get());
      if (!ms->has_values) continue;
      bool hit = false;
      for (uint64_t k : s->key_set) hit = hit || ms->key_set.count(k);
      if (!hit) return false;
    } else {
      auto* n = static_cast<const feedhub::NumberCondition*>(entry.second.get());
      if (!number_names.count(entry.first)) continue;
      if (!m_filed) return false;
      // A member without a number condition counts as an open range.
      int64_t lower = feedhub::kStartLower, upper = feedhub::kStartUpper;
      if (own != mc.conditions().end() && own->second->type() == feedhub::kCondNumber) {
        lower = static_cast<const feedhub::NumberCondition*>(own->second.get())->lower;
        upper = static_cast<const feedhub::NumberCondition*>(own->second.get())->upper;
      }
      // Only the sides the asker gave are compared, and touching ends overlap: a member ending at
      // 5 is related to "t>=5" but not to "t>=6".
      if (n->has_lower && upper < n->lower) return false;
      if (n->has_upper && lower > n->upper) return false;
    }
  }
  return true;
}

TEST_F(RequestManagerTest, QueryFindsExactlyTheRelatedRequests) {
  // The fixed seed lets a failing round be repeated.
  std::mt19937 random(11);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto make = [&]() {
    std::string text = pick(4) ? "/q/k?" : "/q/m?";
    if (pick(2)) text += "field=" + std::string(1, char('a' + pick(3))) + (pick(2) ? ",c" : "") + "&";
    std::string where;
    if (pick(3)) where += "obj=" + std::string(1, char('A' + pick(5))) + (pick(2) ? ",E" : "") + ";";
    // The lower bound lies in 0 to 19 and the upper in 10 to 29, so a range can also be empty,
    // such as 19 to 10.
    if (pick(3)) where += "t>=" + std::to_string(pick(20)) + ";";
    if (pick(3)) where += "t<=" + std::to_string(10 + pick(20)) + ";";
    if (!pick(5)) where += "mk=" + std::string(1, char('X' + pick(2))) + ";";
    // If neither bound was picked, this makes "t" a string condition, so the same name turns up in
    // both kinds and the type checks are exercised.
    if (!pick(6)) where += "t=5;";  // after a ">=" item: no condition of its own
    if (!where.empty()) text += "where=" + where + "&";
    if (!pick(8)) text += "response_mode=1&";
    // The closing segment is needed when every other part was left out: "/q/k?" with nothing after
    // it does not parse.
    return text + "start=1";
  };
  std::vector<ParsedPtr> members;
  std::set<std::string> string_names, number_names;
  for (int round = 0; round < 400; ++round) {
    ParsedPtr v = View(make());
    if (pick(4)) {
      manager_.table().Add(v);
      members.push_back(v);
      // Names are collected from mode-0 requests and kept when a member is removed, because an
      // index stays once it has been made.
      if (v->request()->response_mode == 0)
        for (const auto& entry : v->conditions().conditions())
          (entry.second->type() == feedhub::kCondString ? string_names : number_names)
              .insert(entry.first);
    } else if (!members.empty()) {
      size_t gone = static_cast<size_t>(pick(static_cast<int>(members.size())));
      manager_.table().Remove(members[gone]);
      // erase keeps the order of the remaining members, which the comparison below depends on.
      members.erase(members.begin() + static_cast<std::ptrdiff_t>(gone));
    }
    ParsedPtr asked = View(make());
    std::vector<ParsedPtr> found, expected;
    manager_.table().Query(found, asked);
    for (const ParsedPtr& m : members)
      if (RelatedByDefinition(m, asked, string_names, number_names)) expected.push_back(m);
    // The vectors must agree in order as well as content, oldest member first. The test stops at
    // the first round that differs.
    ASSERT_EQ(found, expected) << "round " << round << " asking " << asked->request()->text;
  }
}

}  // namespace
