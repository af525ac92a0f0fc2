// Keys and comparisons of condition views.
#include <algorithm>
#include <cstring>

#include "feedhub/request/conditions_internal.h"
#include "feedhub/util/grow_buffer_internal.h"
#include "feedhub/util/text_key_internal.h"

namespace feedhub {

namespace {

void Put(datamodule_util::GrowBuffer& b, const std::string& text) {
  b.Append(static_cast<uint32_t>(text.size()), text.data());
}
void Put(datamodule_util::GrowBuffer& b, const char* text) {
  b.Append(static_cast<uint32_t>(std::strlen(text)), text);
}

// Rows of a range: a count of 0 stands for 0x3FFFFFFF.
int64_t Rows(int32_t count) { return count == 0 ? 0x3FFFFFFF : count; }

}  // namespace

uint64_t RequestKey(const Request& r) {
  if (r.response_mode == 0) {
    // The key of KeyText, written where no string has to be made for it:
    // on the stack when it fits, as it does for any usual kind of data.
    char small[256];
    // Counts on past the end of small, so that after the walk it tells whether the text fitted.
    // Once it exceeds 256 no later piece is copied; exactly 256 still fits, as no terminator is
    // stored.
    size_t length = 0;
    r.KeyPieces([&small, &length](std::string_view piece) {
      if (length + piece.size() <= sizeof small) std::memcpy(small + length, piece.data(), piece.size());
      length += piece.size();
    });
    if (length <= sizeof small) return datamodule_util::TextKey(small, static_cast<unsigned>(length));
    datamodule_util::GrowBuffer& b = datamodule_util::ScratchBuffer();
    datamodule_util::ScratchMark mark;
    r.KeyPieces([&b](std::string_view piece) { b.Append(static_cast<uint32_t>(piece.size()), piece.data()); });
    return datamodule_util::TextKey(b.data() + mark.start(), b.length() - mark.start());
  }
  datamodule_util::GrowBuffer& b = datamodule_util::ScratchBuffer();
  datamodule_util::ScratchMark mark;
  Put(b, r.service);
  for (const auto& e : r.extra) {
    Put(b, "&");
    Put(b, e.first);
    Put(b, "=");
    Put(b, e.second);
  }
  Put(b, "&field=");
  // Fields and where items are written in request order, so "a,b" and "b,a" give different texts
  // here.
  for (size_t i = 0; i < r.fields.size(); ++i) {
    if (i) Put(b, ",");
    Put(b, r.fields[i]);
  }
  Put(b, "&where=");
  for (size_t i = 0; i < r.where.size(); ++i) {
    if (i) Put(b, ";");
    Put(b, r.where[i].name);
    Put(b, WhereOpText(r.where[i].op));
    Put(b, r.where[i].value);
  }
  b.Printf(false, "&start=%d&count=%d&response_mode=%d", r.start, r.count, r.response_mode);
  char* text = b.data() + mark.start();
  uint32_t length = b.length() - mark.start();
  const char* question = static_cast<const char*>(std::memchr(text, '?', length));
  // The "&" right after the first "?", or first of all without one, goes.
  uint32_t amp = question ? static_cast<uint32_t>(question - text) + 1 : 0;
  // An empty service makes the text begin with "&", which is dropped; "s&field=a" without a "?"
  // stays whole.
  if (amp < length && text[amp] == '&') {
    std::memmove(text + amp, text + amp + 1, length - amp - 1);
    --length;
  }
  return datamodule_util::TextKey(text, length);
}

bool Includes(const ConditionKeys& outer, const ConditionKeys& inner) {
  // Keys are unique within a set, so a larger inner can never fit. std::includes relies on the
  // ascending order that KeySet keeps.
  if (outer.size() < inner.size()) return false;
  return std::includes(outer.begin(), outer.end(), inner.begin(), inner.end());
}

bool SameConditions(const ConditionSet& a, const ConditionSet& b) {
  const auto& ca = a.conditions();
  const auto& cb = b.conditions();
  if (ca.size() != cb.size()) return false;
  // Both maps iterate in name order and have equal sizes, so j cannot pass its end.
  for (auto i = ca.begin(), j = cb.begin(); i != ca.end(); ++i, ++j) {
    if (i->first != j->first || i->second->type() != j->second->type()) return false;
    if (i->second->type() == kCondNumber) {
      auto* x = static_cast<const NumberCondition*>(i->second.get());
      auto* y = static_cast<const NumberCondition*>(j->second.get());
      // The has_ flags are left out: a bound given explicitly at its start value equals an absent
      // one.
      if (x->lower != y->lower || x->upper != y->upper) return false;
    }
  }
  return true;
}

bool IsCoveredBy(const ConditionSet& a, const ConditionSet& b) {
  if (a.service().key != b.service().key) return false;
  // Without fields b restricts none, while a without fields asks for more than any list in b
  // promises.
  if (b.field().has_fields && (!a.field().has_fields || !Includes(b.field().keys, a.field().keys)))
    return false;
  // Only the conditions of b can exclude rows that a wants; a condition found in a alone merely
  // narrows a.
  for (const auto& entry : b.conditions()) {
    const CondBase* own = a.FindCondition(entry.first, entry.second->type());
    if (entry.second->type() == kCondString) {
      auto* bs = static_cast<const StringCondition*>(entry.second.get());
      if (!bs->has_values) continue;
      auto* as = static_cast<const StringCondition*>(own);
      if (!as || !as->has_values || !Includes(bs->key_set, as->key_set)) return false;
    } else {
      auto* bn = static_cast<const NumberCondition*>(entry.second.get());
      if (!bn->has_lower && !bn->has_upper) continue;
      auto* an = static_cast<const NumberCondition*>(own);
      // With 1 to 10 in b, 3 to 7 in a is covered. An a without an upper bound has kStartUpper
      // there and fails.
      if (!an || an->lower < bn->lower || an->upper > bn->upper) return false;
    }
  }
  // Two sets that were never built share key 0 and have no conditions, so they can get this far
  // without a request.
  if (!a.request() || !b.request()) return false;
  const Request& ra = *a.request();
  const Request& rb = *b.request();
  // For a nonzero mode the equal service key already took in every condition, start and count.
  // Start 1 with count 0 is the whole answer, so no row positions need comparing.
  if (rb.response_mode != 0 || (rb.start == 1 && rb.count == 0)) return true;
  // Row positions in two answers mean the same rows only under the same conditions.
  if (!SameConditions(a, b)) return false;
  if ((ra.start < 0) != (rb.start < 0)) return false;
  int64_t a_count = Rows(ra.count), b_count = Rows(rb.count);
  if (ra.start < 0) {
    // A negative start leaves at most -start rows. For starts -10 and -5 with count 0 this gives
    // 10 and 5 rows, both ending at 0; uncapped, the later start would seem to end later. Widening
    // before the negation keeps INT32_MIN from overflowing.
    a_count = std::min<int64_t>(a_count, -int64_t{ra.start});
    b_count = std::min<int64_t>(b_count, -int64_t{rb.start});
  }
  // Rows 1 to 100 in b end before 101, so start 51 with count 50 is covered and count 51 is not.
  return ra.start >= rb.start && rb.start + b_count >= ra.start + a_count;
}

}  // namespace feedhub
