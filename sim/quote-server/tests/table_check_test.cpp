// The simulator's table encoder against our reader: tools/answer-dump.js
// prints the buffers of answers to every request kind (and of hand-made
// tables of every column type) with the facts each must decode to; every
// buffer goes through table_frombuff and the same facts are printed from the
// table it gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/table/table.h"

namespace {

// Bytes of one element, indexed by the column type numbers below; slot 0 only fills the place
// before kChar. Cell compares a column's size with this to tell a single value from raw bytes.
const int kElementSize[] = {0, 1, 2, 4, 8, 4, 8, 8, 8, 1, 2, 4, 8, 8, 8, 8, 8};
// The order is the numbering table_col_type is compared with and the index into kElementSize, so
// the two lists must change together.
enum {
  kChar = 1,
  kShort,
  kInt,
  kInt64,
  kFloat,
  kDouble,
  kString,
  kTable,
  kUChar,
  kUShort,
  kUInt,
  kUInt64,
  kBinary,
  kTime,
  kPFloat,
  kVFloat
};

// Names and strings enter the facts as hex because a fact is one line with tab-separated fields: a
// tab or newline inside a text would split it. "A" followed by a tab becomes "4109".
std::string Hex(const void* bytes, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = static_cast<const uint8_t*>(bytes)[i];
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}
// A null pointer and an empty string both give an empty field.
std::string Hex(const char* s) { return s ? Hex(s, std::strlen(s)) : std::string(); }

// Collects six bits a character and emits a byte whenever eight are there. "TWE=" gives 18 bits:
// the bytes 4D 61, with the two left-over bits dropped.
std::vector<uint8_t> FromBase64(const std::string& text) {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  for (char ch : text) {
    const char* at = std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", ch);
    // strchr also finds the terminating zero of the alphabet, so a zero character needs its own
    // test.
    if (ch == '=' || !at || !ch) continue;
    acc = (acc << 6) |
          static_cast<uint32_t>(at - "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // The cast keeps the low eight bits; acc still carries bits of bytes already emitted above
      // them.
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return out;
}

// One cell's fact; false for cells that hold nothing (a column of size 0).
bool Cell(table_t* t, int r, int c, std::string* out) {
  int type = table_col_type(t, c);
  int size = table_col_size(t, c);
  // Strings and binaries come before the size test, so such a cell gives a fact whatever its
  // column size, an empty one when it has no bytes.
  if (type == kString) {
    *out = Hex(table_get_str(t, r, c));
    return true;
  }
  if (type == kBinary) {
    *out = Hex(table_get_binary(t, r, c), static_cast<size_t>(table_get_binary_len(t, r, c)));
    return true;
  }
  // Also keeps the type inside kElementSize, which is indexed next.
  if (size == 0 || type <= 0 || type > kVFloat) return false;
  // A column whose size is not that of one element is compared as raw bytes: a kInt column of size
  // 12 gives 24 hex digits.
  if (size != kElementSize[type]) {
    *out = Hex(table_get_buff(t, r, c), static_cast<size_t>(size));
    return true;
  }
  switch (type) {
    case kChar:
    case kShort:
    case kInt: *out = std::to_string(table_get_int(t, r, c)); break;
    case kInt64: *out = std::to_string(table_get_int64(t, r, c)); break;
    case kUChar:
    case kUShort:
    case kUInt: *out = std::to_string(table_get_uint(t, r, c)); break;
    case kUInt64: *out = std::to_string(table_get_uint64(t, r, c)); break;
    case kFloat: {
      // Floating values are compared by their bytes, so no rounding in a decimal print can hide a
      // difference, and -0 differs from 0.
      float f = table_get_float(t, r, c);
      *out = Hex(&f, sizeof f);
      break;
    }
    case kDouble: {
      double d = table_get_double(t, r, c);
      *out = Hex(&d, sizeof d);
      break;
    }
    case kTime: {
      // Whole seconds and the remaining milliseconds come from two getters, so both are checked: 5
      // and 5250 give "5 250".
      uint32_t seconds = static_cast<uint32_t>(table_get_time_t(t, r, c));
      int64_t millis = table_get_time(t, r, c) - int64_t{seconds} * 1000;
      *out = std::to_string(seconds) + " " + std::to_string(millis);
      break;
    }
    case kPFloat:
    case kVFloat: {
      uint64_t w =
          static_cast<uint64_t>(type == kPFloat ? table_get_pfloat(t, r, c) : table_get_vfloat(t, r, c));
      // Bit 0 is printed first, then the magnitude above it, then the precision in the top bits: 1
      // + 55 + 8 or 1 + 60 + 3 make up the 64. A kPFloat word of (2 << 56) | (125 << 1) | 1 gives
      // "1 125 2".
      int magnitude_bits = type == kPFloat ? 55 : 60;
      uint64_t magnitude = (w >> 1) & ((uint64_t{1} << magnitude_bits) - 1);
      uint64_t precision = type == kPFloat ? w >> 56 : w >> 61;
      *out = std::to_string(w & 1) + " " + std::to_string(magnitude) + " " + std::to_string(precision);
      break;
    }
    default: return false;
  }
  return true;
}

// Appends the facts of a table in a fixed order: the table, its columns, then its cells row by
// row, a nested table's facts right after the cell that holds it. The test compares by position,
// so the dump tool must print in the same order.
void Facts(table_t* t, const std::string& path, std::vector<std::string>* out) {
  auto line = [out](std::initializer_list<std::string> fields) {
    std::string l;
    // The tab is left out only while the line is empty, which works because every call starts with
    // a non-empty kind word.
    for (const std::string& f : fields) l += (l.empty() ? "" : "\t") + f;
    out->push_back(l);
  };
  int cols = table_cols(t);
  line({"table", path, std::to_string(table_rows(t)), std::to_string(cols), Hex(table_name(t)),
        Hex(table_schema(t))});
  for (int c = 0; c < cols; ++c) {
    line({"column", path, std::to_string(c), Hex(table_col_name(t, c)),
          std::to_string(table_col_type(t, c)), std::to_string(table_col_size(t, c))});
  }
  for (int r = 0; r < table_rows(t); ++r) {
    for (int c = 0; c < cols; ++c) {
      std::string at = std::to_string(r) + "\t" + std::to_string(c);
      // The null fact is added to the cell's own fact and does not replace it, so what a null cell
      // reads as is checked too.
      if (table_col_isnull(t, r, c)) line({"null", path, at});
      if (table_col_type(t, c) == kTable) {
        table_t* sub = table_get_table(t, r, c);
        line({"cell", path, at, sub ? "table" : "absent"});
        // The path names the way down: the table in row 2, column 3 of "/" is "/2.3/".
        if (sub) Facts(sub, path + std::to_string(r) + "." + std::to_string(c) + "/", out);
        continue;
      }
      std::string value;
      if (Cell(t, r, c, &value)) line({"cell", path, at, value});
    }
  }
}

// One answer from the dump tool: the encoded table and the facts it must decode to, in order.
struct Case {
  std::string name;
  std::vector<uint8_t> buffer;
  std::vector<std::string> facts;
};

// Runs the dump tool and reads its cases.
std::vector<Case> ReadCases() {
  // The quotes keep a path with spaces one argument.
  std::string command = std::string("\"") + QOR_NODE + "\" \"" + QOR_SOURCE_DIR +
                        "/sim/quote-server/tools/answer-dump.js\"";
  FILE* pipe = popen(command.c_str(), "r");
  std::vector<Case> cases;
  // No cases come back then; the minimum count in the first test turns that into a failure.
  if (!pipe) return cases;
  std::string text;
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    // A last line without a newline is still read.
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    // "case" opens a case and "buffer" fills the latest one; "end" and blank lines are skipped,
    // and what remains is an expected fact. Lines before the first case are dropped.
    if (line.rfind("case\t", 0) == 0) {
      cases.push_back({line.substr(5), {}, {}});
    } else if (line.rfind("buffer\t", 0) == 0 && !cases.empty()) {
      cases.back().buffer = FromBase64(line.substr(7));
    } else if (line != "end" && !line.empty() && !cases.empty()) {
      cases.back().facts.push_back(line);
    }
  }
  return cases;
}

TEST(QuoteServerTableEncoder, EveryAnswerDecodesToWhatTheSimulatorMeant) {
  std::vector<Case> cases = ReadCases();
  // Without a minimum, a dump that printed nothing would pass with nothing compared.
  ASSERT_GE(cases.size(), 40u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table_t* t = table_frombuff(c.buffer.data(), static_cast<int>(c.buffer.size()));
    ASSERT_NE(t, nullptr);
    // The decoded table must account for every byte of the buffer.
    EXPECT_EQ(table_size(t), static_cast<int>(c.buffer.size()));
    std::vector<std::string> facts;
    Facts(t, "/", &facts);
    // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(facts.size(), c.facts.size());
    for (size_t i = 0; i < facts.size(); ++i) EXPECT_EQ(facts[i], c.facts[i]) << "fact " << i;
    table_destory(t);
  }
}

// Written back by our writer, an answer keeps its bytes, properties and
// null map included.
TEST(QuoteServerTableEncoder, OurWriterGivesBackTheSameBytes) {
  for (const Case& c : ReadCases()) {
    SCOPED_TRACE(c.name);
    table_t* t = table_frombuff(c.buffer.data(), static_cast<int>(c.buffer.size()));
    ASSERT_NE(t, nullptr);
    // The writer gets only a pointer, so the room has to be made from table_size beforehand.
    std::vector<uint8_t> again(static_cast<size_t>(table_size(t)));
    table_tobuff(t, again.data());
    // Compared as hex so that a failure prints readable bytes.
    EXPECT_EQ(Hex(again.data(), again.size()), Hex(c.buffer.data(), c.buffer.size()));
    table_destory(t);
  }
}

}  // namespace
