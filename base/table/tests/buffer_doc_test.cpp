// docs/formats/table-buffer.md checked against the code: buffer_doc_reader.py,
// a reader written from the document alone, decodes buffers and prints what it
// finds; the same lines printed from the tables themselves must agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/table/buffer_internal.h"
#include "base/table/table_data_internal.h"
#include "base/table/tests/table_fixture.h"
#include "base/time/fixed_point.h"
#include "platform/testing/scratch_folder.h"

namespace {

using namespace qor_base_test;
using qor_base::TableData;
using qor_base::TablePropBlock;

// Two hex digits per byte, so tabs, line breaks and zeros inside a text cannot break up the
// tab-separated lines. The cast to uint8_t matters: a signed char holding 0xD2 would format as
// ffffffd2, and the three-byte buffer would keep just ff.
std::string Hex(const void* bytes, size_t n) {
  std::string out;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    snprintf(two, sizeof two, "%02x", static_cast<const uint8_t*>(bytes)[i]);
    out += two;
  }
  return out;
}
std::string Hex(const std::string& s) { return Hex(s.data(), s.size()); }
// A null text gives the same empty string as an empty one, so the comparison with the reader does
// not tell the two apart.
std::string Hex(const char* s) { return s ? Hex(s, std::strlen(s)) : std::string(); }

// Seventeen significant digits identify a double exactly, so two different finite values cannot
// print alike; -0.0 prints as -0 and so differs from 0.
std::string Double(double d) {
  char text[40];
  snprintf(text, sizeof text, "%.17g", d);
  return text;
}

// One cell as the reader prints it; false for cells that hold nothing.
bool CellValue(table_t* t, int r, int c, std::string* out) {
  const qor_base::TableColumn& col = TableData::Of(t)->column(c);
  // Strings and binaries are taken before count and size are looked at, so a column such as 3s
  // prints its one text and not the raw bytes of its cell.
  switch (col.type) {
    case qor_base::kColString: *out = Hex(table_get_str(t, r, c)); return true;
    case qor_base::kColBinary:
      *out = Hex(table_get_binary(t, r, c), static_cast<size_t>(table_get_binary_len(t, r, c)));
      return true;
    default: break;
  }
  // A column of no bytes, such as none:0q, has no value to print; the false makes Show leave out
  // its cell line.
  if (col.size == 0) return false;
  // Counted cells are compared as raw bytes, all col.size of them, so what follows a short text in
  // code:6c has to agree as well.
  if (col.count != 1) {
    *out = Hex(table_get_buff(t, r, c), col.size);
    return true;
  }
  switch (col.type) {
    case qor_base::kColChar:
    case qor_base::kColShort:
    case qor_base::kColInt: *out = std::to_string(table_get_int(t, r, c)); break;
    case qor_base::kColInt64: *out = std::to_string(table_get_int64(t, r, c)); break;
    case qor_base::kColUChar:
    case qor_base::kColUShort:
    case qor_base::kColUInt: *out = std::to_string(table_get_uint(t, r, c)); break;
    case qor_base::kColUInt64: *out = std::to_string(table_get_uint64(t, r, c)); break;
    case qor_base::kColFloat: *out = Double(table_get_float(t, r, c)); break;
    case qor_base::kColDouble: *out = Double(table_get_double(t, r, c)); break;
    case qor_base::kColTime: {
      // table_get_time counts milliseconds; taking out the whole seconds leaves the millisecond
      // part, which may be negative. The product is formed in 64 bits because 1700000000 * 1000
      // does not fit in 32.
      uint32_t seconds = static_cast<uint32_t>(table_get_time_t(t, r, c));
      int64_t millis = table_get_time(t, r, c) - int64_t{seconds} * 1000;
      *out = std::to_string(seconds) + " " + std::to_string(millis);
      break;
    }
    case qor_base::kColPFloat: {
      // Sign, base and precision are printed as three numbers. The base goes through llabs, so the
      // text is the same whether or not GetBase carries the sign.
      PFloat p(static_cast<uint64_t>(table_get_pfloat(t, r, c)));
      *out = std::to_string(p.IsMinus()) + " " + std::to_string(std::llabs(p.GetBase())) + " " +
             std::to_string(p.GetPrec());
      break;
    }
    case qor_base::kColVFloat: {
      VFloat v(static_cast<uint64_t>(table_get_vfloat(t, r, c)));
      *out = std::to_string(v.IsMinus()) + " " + std::to_string(std::llabs(v.GetBase())) + " " +
             std::to_string(v.GetPrec());
      break;
    }
    default: return false;
  }
  return true;
}

// The lines buffer_doc_reader.py prints for a table, here from the table itself.
void Show(table_t* t, const std::string& path, std::string* out) {
  // Joins the fields with tabs and ends the line. The tab depends on the line so far being
  // non-empty, which works because the first field is a fixed word; an empty field after it still
  // gets its tab, so the field count stays the same.
  auto line = [out](std::initializer_list<std::string> fields) {
    std::string l;
    for (const std::string& f : fields) l += (l.empty() ? "" : "\t") + f;
    *out += l + "\n";
  };
  int cols = table_cols(t);
  line({"table", path, std::to_string(table_rows(t)), std::to_string(cols), Hex(table_name(t)),
        Hex(table_schema(t)), std::to_string(table_pkcol(t)), std::to_string(table_pkorder(t))});
  for (int c = 0; c < cols; ++c) {
    line({"column", path, std::to_string(c), Hex(table_col_name(t, c)),
          std::to_string(table_col_type(t, c)), std::to_string(table_col_size(t, c))});
  }
  // The table and each column have a property block, one more than there are columns, hence <=. A
  // block that was not made prints nothing, just like one without entries.
  for (int b = 0; b <= cols; ++b) {
    const TablePropBlock* p = TableData::Of(t)->PropsIfAny(b);
    if (!p) continue;
    for (int i = 0; i < p->TextCount(); ++i) {
      line({"text", path, std::to_string(b), Hex(p->texts[i].key), Hex(p->texts[i].value)});
    }
    for (int i = 0; i < p->IntCount(); ++i) {
      line({"int", path, std::to_string(b), std::to_string(p->ints[i].key),
            std::to_string(p->ints[i].value)});
    }
  }
  for (int r = 0; r < table_rows(t); ++r) {
    for (int c = 0; c < cols; ++c) {
      std::string cell = std::to_string(r) + "\t" + std::to_string(c);
      // The null mark is a line of its own and does not replace the cell line: a cell marked null
      // still shows the value stored in it, so both must agree.
      if (table_col_isnull(t, r, c)) line({"null", path, cell});
      if (table_col_type(t, c) == qor_base::kColTable) {
        table_t* sub = table_get_table(t, r, c);
        line({"cell", path, cell, sub ? "table" : "absent"});
        // The path grows by row.column for each level. In Rich the table in row 0, column 7 prints
        // under /0.7/ and the leaf inside it, at row 2, column 2, under /0.7/2.2/.
        if (sub) Show(sub, path + std::to_string(r) + "." + std::to_string(c) + "/", out);
        continue;
      }
      std::string value;
      if (CellValue(t, r, c, &value)) line({"cell", path, cell, value});
    }
  }
}

// The extra text belongs to the buffer and cannot be got back from the table, so the caller
// supplies it. Its line is there even when the text is empty.
std::string Expected(table_t* t, const std::string& extra) {
  std::string out;
  Show(t, "/", &out);
  return out + "extra\t" + Hex(extra) + "\n";
}

// Runs the reader over every buffer; its answer for each, "refused" cut to the word.
std::vector<std::string> RunReader(const std::vector<std::pair<const char*, Bytes>>& buffers) {
  qor_test::ScratchFolder scratch("qor_buffer_doc");
  std::string command = "/usr/bin/python3 " QOR_SOURCE_DIR "/base/table/tests/buffer_doc_reader.py";
  for (size_t i = 0; i < buffers.size(); ++i) {
    std::string name = std::to_string(i) + ".buf";
    scratch.Write(name, std::string(buffers[i].second.begin(), buffers[i].second.end()));
    // Each argument is a mode, strict or lenient, a colon and the path of one buffer file. The
    // files are numbered in the order of the buffers, and the answers are matched to them by
    // position.
    command += std::string(" ") + buffers[i].first + ":" + scratch.Path(name);
  }
  std::vector<std::string> answers;
  FILE* pipe = popen(command.c_str(), "r");
  // An empty list is the failure signal here; the callers compare its size with the number of
  // buffers before they index it.
  if (!pipe) return answers;
  std::string text;
  char chunk[4096];
  // The pipe is read to its end before pclose, since a child blocked on a full pipe would never
  // exit.
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
  // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
  // function that returns one.
  EXPECT_EQ(pclose(pipe), 0) << command;
  size_t at = 0;
  while ((at = text.find("buffer\t", at)) != std::string::npos) {
    // An answer runs from the line after its buffer header to the next header. The + 1 keeps the
    // answer's own last newline, which Expected also writes. Table texts are printed in hex, so
    // they cannot imitate a header.
    size_t start = text.find('\n', at) + 1, next = text.find("\nbuffer\t", start);
    std::string answer =
        text.substr(start, next == std::string::npos ? std::string::npos : next + 1 - start);
    // The reason after the word is dropped, so a refusal can be compared as a plain word.
    if (answer.compare(0, 8, "refused\t") == 0) answer = "refused";
    answers.push_back(answer);
    at = start;
  }
  return answers;
}

// Every column type, a fixed text, counted cells, columns of no bytes, nulls,
// full property blocks, and tables nested two deep.
Table Rich() {
  // Each nested table is finished before it is set into its parent, so the expected content does
  // not depend on whether the cell holds a copy.
  Table leaf = Make("v:v;w:Q", 1, "\xD2\xB6");               // "叶"
  table_set_vfloat(leaf.get(), 0, 0, 0x40000000000009C5LL);  // -12.50
  table_set_uint64(leaf.get(), 0, 1, std::numeric_limits<uint64_t>::max());
  // Marks a cell that holds the largest uint64; the mark and the value are both expected in the
  // output.
  table_col_writenull(leaf.get(), 0, 1);

  // Rows appended one by one live apart from the cell block.
  Table inner = Make(">x:i;name:s;deep:t", 0, "inner");
  for (int r = 0; r < 3; ++r) table_append(inner.get());
  table_set_int(inner.get(), 1, 0, -9);
  table_set_str(inner.get(), 0, 1, "\xC4\xDA\xB2\xE3", 1);  // "内层"
  table_set_table(inner.get(), 2, 2, leaf.get(), 1);
  table_col_writenull(inner.get(), 1, 1);
  table_setkv_string(inner.get(), "src", "feed");
  table_col_setkv_value(inner.get(), 2, 3, 4);

  // A null map in use with no bit set, and no rows: both write no map bytes or a clear map.
  Table clear = Make("a:i", 2, "clear");
  TableData::Of(clear.get())->UseNulls();
  Table empty = Make("a:i;b:s", 1, "");
  // The mark is set while the row exists and the row is then deleted, which leaves a table that
  // has used null marks but has no rows.
  table_col_writenull(empty.get(), 0, 0);
  table_delete(empty.get(), 0, 1);

  // Columns are addressed by position below: c1 is 0, T1 is 13, code is 16. The quotes keep the
  // semicolon inside the name q;uoted, so that is one column, number 20, followed by many at 21
  // and odd at 22.
  Table t = Make(
      "rpt=<c1:c;h1:h;i1:i;q1:q;f1:f;d1:d;s1:s;t1:t;C1:C;H1:H;I1:I;Q1:Q;b1:b;T1:T;p1:p;v1:v;"
      "code:6c;arr:3i;gap:;none:0q;'q;uoted':s;many:3s;odd:5x",
      4, "rich");
  const int64_t kInt64Min = std::numeric_limits<int64_t>::min();
  for (int r = 0; r < 4; ++r) {
    // Odd rows are negative. The sizes stay near the limits of the types without passing them:
    // 30003 fits a short and 2000000003 an int.
    int sign = r % 2 ? -1 : 1;
    table_set_int(t.get(), r, 0, sign * (100 + r));
    table_set_int(t.get(), r, 1, sign * (30000 + r));
    table_set_int(t.get(), r, 2, sign * (2000000000 + r));
    table_set_int64(t.get(), r, 3, r == 3 ? kInt64Min : sign * (int64_t{1} << 40) * (r + 1));
    // Multiples of 0.1f have no exact binary form, so a reader that rounds on the way shows up in
    // the 17 digits. Row 2 tests infinity.
    float f = r == 2 ? std::numeric_limits<float>::infinity() : 0.1f * static_cast<float>(sign * r);
    table_set_float(t.get(), r, 4, f);
    table_set_double(t.get(), r, 5, r == 3 ? -0.0 : 1.0 / 3.0 * sign * (r + 1));
    // 250 to 253 lie above the signed char range, so reading the column as signed would give
    // negative numbers; the next three columns do the same for wider types.
    table_set_uint(t.get(), r, 8, 250u + static_cast<unsigned>(r));
    table_set_uint(t.get(), r, 9, 65535u - static_cast<unsigned>(r));
    table_set_uint(t.get(), r, 10, 4294967295u - static_cast<unsigned>(r));
    table_set_uint64(t.get(), r, 11, ~uint64_t{0} - static_cast<uint64_t>(r));
    // Row 3 has more seconds than a signed 32-bit number holds. The milliseconds run 0, -250, 500,
    // -750, so negative parts are covered too.
    table_set_time(t.get(), r, 13, r == 3 ? 4000000000u : 1700000000u + static_cast<uint32_t>(r),
                   sign * 250 * r);
    // The low bit is the sign, the base sits above it and the precision starts at bit 56: row 1
    // packs 1251 with precision 2 and a minus.
    table_set_pfloat(t.get(), r, 14,
                     static_cast<int64_t>((uint64_t{2} << 56) | (uint64_t{1250u + r} << 1) | (r % 2)));
    // The shifts are done unsigned because 7 << 61 fills the top three bits, the sign bit of an
    // int64_t included.
    table_set_vfloat(t.get(), r, 15,
                     static_cast<int64_t>((uint64_t{7} << 61) | (uint64_t{123456789u + r} << 1)));
    // Row 2 holds 2, -2, 4. As a counted cell it is compared as its twelve raw bytes and not as
    // three numbers.
    int32_t arr[3] = {r, -r, 1 << r};
    table_set_buff(t.get(), r, 17, arr, sizeof arr, 0);
  }
  // Texts here are GBK bytes and not UTF-8. Rows 1 and 3 of this column stay unset, so absent,
  // empty and filled texts all occur.
  table_set_str(t.get(), 0, 6, "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", 1);  // "浦发银行"
  table_set_str(t.get(), 2, 6, "", 1);
  table_set_table(t.get(), 0, 7, inner.get(), 1);
  table_set_table(t.get(), 2, 7, clear.get(), 1);
  table_set_table(t.get(), 3, 7, empty.get(), 1);
  // The length is passed because the first byte is zero; measuring this as a C string would give
  // 0.
  table_set_binary(t.get(), 1, 12, 5, "\0\1\2\3\xff", 1);
  table_set_binary(t.get(), 3, 12, 0, nullptr, 1);
  table_set_buff(t.get(), 0, 16, "600000", -1, 0);   // full: no zero
  table_set_buff(t.get(), 1, 16, "\xD6\xD0", 2, 0);  // "中"
  table_set_str(t.get(), 1, 20, "quoted name", 1);
  table_set_str(t.get(), 2, 21, "one pointer", 1);
  // The row is c % 4, so the marks fall on (0, 0), (2, 6), (3, 7), (0, 12), (0, 16) and (2, 22):
  // among them an empty text, a nested table and a binary that was not set.
  for (int c : {0, 6, 7, 12, 16, 22}) table_col_writenull(t.get(), c % 4, c);
  for (int i = 0; i < 8; ++i) {
    table_setkv_string(t.get(), ("k" + std::to_string(i)).c_str(), i ? "v" : "");
    // Integer keys run from -100 to 110 in steps of 30, so negative keys are covered; key 20
    // carries the smallest int.
    table_setkv_value(t.get(), -100 + 30 * i, i == 4 ? std::numeric_limits<int>::min() : i);
  }
  // The table's block already has eight texts, so this sets an existing key again and needs no
  // ninth place.
  table_setkv_string(t.get(), "k3", "replaced");
  table_col_setkv_string(t.get(), 6, "unit", "\xC3\xFB\xB3\xC6");  // "名称"
  table_col_setkv_string(t.get(), 6, "", "");
  table_col_setkv_value(t.get(), 22, 1, -1);
  return t;
}

TEST(BufferDocument, AReaderFromTheDocumentDecodesWhatTheWriterWrites) {
  Table rich = Rich();
  Table plain = Make("", 0, "");
  const std::string extra = "request=42&\xB4\xFA\xC2\xEB=600000";  // "代码"
  // table_size does not count the extra text, which goes into the buffer byte for byte, so its
  // length is added here.
  Bytes with_extra(static_cast<size_t>(table_size(rich.get())) + extra.size());
  table_tobuff_extra(rich.get(), with_extra.data(), extra.c_str());
  std::vector<std::pair<const char*, Bytes>> buffers = {
      {"strict", with_extra}, {"strict", ToBuff(rich.get())}, {"strict", ToBuff(plain.get())}};
  std::vector<std::string> answers = RunReader(buffers);
  // An ASSERT, since the lines below index the answers.
  ASSERT_EQ(answers.size(), buffers.size());
  EXPECT_EQ(answers[0], Expected(rich.get(), extra));
  EXPECT_EQ(answers[1], Expected(rich.get(), ""));
  EXPECT_EQ(answers[2], Expected(plain.get(), ""));
}

Bytes Header(const std::string& schema, const std::string& name = "", const std::string& extra = "",
             uint32_t format = 1) {
  Bytes b;
  PutU32(b, format);
  // The words at offsets 4 and 8 start as zero. Rows fills in the second; the first stays zero,
  // and FromBuff still accepts such buffers in the lenient test below.
  PutU32(b, 0);
  PutU32(b, 0);
  PutText(b, schema);
  PutText(b, name);
  PutText(b, extra);
  return b;
}

// The row count goes here; what lies between the extra text and here is the metadata.
void Rows(Bytes& b, uint32_t rows) {
  uint32_t at = static_cast<uint32_t>(b.size());
  // Patched before the count is appended, so the offset is that of the count itself. For the
  // schema v:i;s:s, the name old and the extra text xx it is 12 + 11 + 7 + 6 = 36.
  std::memcpy(b.data() + 8, &at, 4);
  PutU32(b, rows);
}

void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// Has neither property section nor null map: the row count follows the extra text at once. Cells
// lie column by column, both numbers first and then both texts.
Bytes OlderForm() {
  Bytes b = Header("v:i;s:s", "old", "xx");
  Rows(b, 2);
  PutU32(b, 10);
  PutU32(b, 20);
  PutText(b, "a");
  PutText(b, "bc");
  return b;
}

// Nine text properties (one repeated), integer keys 0 and repeated, zeros
// inside texts, a null map followed by junk, and bytes after the last cell.
Bytes Lenient() {
  // The explicit lengths 11 and 4 carry the zero bytes into the buffer. The table has the two
  // columns before the zero; b:q is not one of them, and the property blocks and cells below are
  // laid out for two.
  Bytes b = Header(std::string("a:i;s:s\0b:q", 11), std::string("nm\0x", 4), "", 7);
  // Ten entries with nine different keys, more than the eight texts a block keeps.
  PutU32(b, 10);
  for (int i = 0; i < 10; ++i) {
    PutText(b, i == 9 ? "k1" : "k" + std::to_string(i));
    PutText(b, i == 9 ? std::string("again") : std::string("v\0w", 3));
  }
  PutU32(b, 3);
  // Three pairs of key and value: 0 to 5, 7 to 1, and 7 again to -1.
  for (uint32_t w : {0u, 5u, 7u, 1u, 7u, 0xFFFFFFFFu}) PutU32(b, w);
  for (int i = 0; i < 2; ++i) {
    PutU32(b, 0);
    PutU32(b, 0);
  }
  // 0x98 is 10011000 in binary. Bits count from the top by row * columns + column, so bits 0 and 3
  // mark the two cells and bit 4 lies past the last one.
  b.push_back(0x98);  // cells (0, 0) and (1, 1) of 2 x 2, and a padding bit
  b.push_back(0xAA);
  Rows(b, 2);
  PutU32(b, 1);
  PutU32(b, 2);
  PutText(b, std::string("x\0y", 3));
  PutText(b, "z");
  b.push_back(0xEE);
  return b;
}

// A nested table whose slot holds more bytes than its own buffer.
Bytes NestedSlack() {
  Bytes inner = Header("v:h", "in");
  for (int i = 0; i < 4; ++i) PutU32(inner, 0);
  Rows(inner, 1);
  inner.push_back(0x34);
  inner.push_back(0x12);
  Bytes b = Header("t:t");
  for (int i = 0; i < 4; ++i) PutU32(b, 0);
  Rows(b, 1);
  // The inner buffer is 51 bytes long and the slot says 54. The reader has to step over the slot
  // by its stated length, not by where the inner table ended.
  PutU32(b, static_cast<uint32_t>(inner.size() + 3));
  Append(b, inner);
  Append(b, Bytes(3, 0x55));
  return b;
}

// Tables of no coded bytes: their rows are capped for the whole read.
Bytes FreeRows() {
  Bytes none = Header("");
  Rows(none, 0xFFFFFFFFu);
  Bytes b = Header("t:t;z:0c;g:");
  // Columns z and g take no bytes, so just the three slots of column t follow the row count.
  Rows(b, 3);
  for (int i = 0; i < 3; ++i) {
    PutU32(b, static_cast<uint32_t>(none.size()));
    Append(b, none);
  }
  return b;
}

// A table of one nested-table column, nested `depth` times around a leaf.
Bytes Nested(int depth) {
  // Built from the inside out. Depth d gives d + 1 tables counting the leaf, so kMaxBufferNesting
  // - 1 is the deepest form accepted and kMaxBufferNesting the first one refused.
  Bytes b = Header("", "leaf");
  Rows(b, 0);
  for (int i = 0; i < depth; ++i) {
    Bytes level = Header("t:t");
    Rows(level, 1);
    PutU32(level, static_cast<uint32_t>(b.size()));
    Append(level, b);
    b = level;
  }
  return b;
}

TEST(BufferDocument, OlderAndLenientFormsReadAsTheDocumentSays) {
  std::vector<std::pair<const char*, Bytes>> buffers = {
      {"lenient", OlderForm()},
      {"lenient", Lenient()},
      {"lenient", NestedSlack()},
      {"lenient", FreeRows()},
      {"lenient", Nested(qor_base::kMaxBufferNesting - 1)},
  };
  std::vector<std::string> answers = RunReader(buffers);
  ASSERT_EQ(answers.size(), buffers.size());
  // In the order of the buffers above; OlderForm alone carries an extra text.
  const char* extras[] = {"xx", "", "", "", ""};
  for (size_t i = 0; i < buffers.size(); ++i) {
    // The expected lines come from the table that FromBuff reads, so the C++ reader and the
    // document's reader are held against each other on the same bytes.
    Table t = FromBuff(buffers[i].second);
    ASSERT_TRUE(t) << i;
    EXPECT_EQ(answers[i], Expected(t.get(), extras[i])) << i;
  }
}

// Bare words with nothing patched. The one use claims a schema of 0xFFFFFFF0 bytes in a 16-byte
// buffer; added to offset 16 in 32 bits, that length would wrap to 0.
Bytes Lying(std::initializer_list<uint32_t> words) {
  Bytes b;
  for (uint32_t w : words) PutU32(b, w);
  return b;
}

TEST(BufferDocument, BuffersTheDocumentRefusesAreRefused) {
  Bytes rows_beyond = Header("v:q");
  Rows(rows_beyond, 1000000);
  PutU32(rows_beyond, 1);
  Bytes offset_before_extra = Header("v:i", "", "e");
  PutU32(offset_before_extra, 1);
  PutU32(offset_before_extra, 1);
  offset_before_extra[8] = 22;  // inside the extra text
  Bytes offset_at_end = Header("v:i");
  PutU32(offset_at_end, 0);
  PutU32(offset_at_end, 0);
  // The buffer has 35 bytes and the offset becomes 32, which leaves three bytes for a four-byte
  // row count.
  offset_at_end[8] = static_cast<uint8_t>(offset_at_end.size() - 3);
  Bytes props_past = Header("v:i");
  PutU32(props_past, 1);
  PutU32(props_past, 100);
  Rows(props_past, 0);
  Bytes short_map = Header("a:c;b:c;c:c");
  for (int i = 0; i < 8; ++i) PutU32(short_map, 0);
  short_map.push_back(0x40);  // 20 x 3 cells need 8 bytes
  Rows(short_map, 20);
  Append(short_map, Bytes(60, 0));
  // The widths add up to 2147483648, one more than an int holds. There are no rows, so the refusal
  // must come from the schema and not from lacking cell bytes.
  Bytes too_wide = Header("a:1c;b:2147483647c");
  Rows(too_wide, 0);
  Bytes long_text = Header("s:s");
  Rows(long_text, 1);
  PutU32(long_text, 0xFFFFFFFFu);
  long_text.push_back('x');
  Bytes nested_lies = Header("t:t");
  Rows(nested_lies, 1);
  Bytes inner = Header("v:q");
  Rows(inner, 5);
  PutU32(nested_lies, static_cast<uint32_t>(inner.size()));
  Append(nested_lies, inner);
  // Here no bytes are lacking: 400 zeros are the 100 text lengths. A row of 268435455 pointers
  // would take 2147483640 bytes in memory, and that is what has to be refused.
  Bytes wide = Header("s:268435455s");
  Rows(wide, 100);
  Append(wide, Bytes(400, 0));

  std::vector<std::pair<const char*, Bytes>> buffers = {
      {"lenient", Lying({1, 0, 24, 0xFFFFFFF0u})},
      {"lenient", Bytes(12, 0)},
      {"lenient", rows_beyond},
      {"lenient", offset_before_extra},
      {"lenient", offset_at_end},
      {"lenient", props_past},
      {"lenient", short_map},
      {"lenient", too_wide},
      {"lenient", long_text},
      {"lenient", nested_lies},
      {"lenient", wide},
      {"lenient", Nested(qor_base::kMaxBufferNesting)},
  };
  // Every cut of a buffer with properties, nulls and a nested table.
  Bytes whole = ToBuff(Rich().get());
  // Lengths 1, 8, 15 and so on, short of the whole. Twelve buffers come before them, so a failure
  // at index 12 + k means the cut of 1 + 7k bytes.
  for (size_t n = 1; n < whole.size(); n += 7)
    buffers.push_back({"lenient", Bytes(whole.begin(), whole.begin() + n)});
  std::vector<std::string> answers = RunReader(buffers);
  ASSERT_EQ(answers.size(), buffers.size());
  for (size_t i = 0; i < buffers.size(); ++i) {
    EXPECT_FALSE(FromBuff(buffers[i].second)) << i;
    EXPECT_EQ(answers[i], "refused") << i;
  }
}

}  // namespace
