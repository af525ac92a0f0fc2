// The command-centre records, Values and table lists as tables.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/message/struct_serializer.h"
#include "core/message/table_serializer.h"
#include "core/tests/log_capture.h"
#include "core/value/matrix.h"

namespace {

using core_message::StructSerializer;
using core_message::TableSerializer;
using qor_value::Value;

// Lets a unique_ptr free a table through the table library, so that a failed ASSERT, which returns
// early, leaks nothing.
struct TableDeleter {
  void operator()(table_t* t) const { table_destory(t); }
};
using TablePtr = std::unique_ptr<table_t, TableDeleter>;

// Copies the names in column order and keeps repeated ones, so a matrix table shows one "value"
// entry per cell.
std::vector<std::string> ColumnNames(table_t* t) {
  std::vector<std::string> out;
  for (int c = 0; c < table_cols(t); ++c) out.push_back(table_col_name(t, c));
  return out;
}

// A Value through its table and back.
Value RoundTrip(const Value& v, core_message::IndicatorFactory factory = nullptr) {
  table_t* t = nullptr;
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns one.
  // After a failure t is null, which UnSerializeValue refuses as well.
  EXPECT_TRUE(StructSerializer::SerializeValue(v, &t));
  TablePtr hold(t);
  Value back;
  EXPECT_TRUE(StructSerializer::UnSerializeValue(t, back, factory));
  return back;
}

TEST(TableSerializer, ListsOfTablesInOneBuffer) {
  TableSerializer packer;
  TablePtr a(table_create("x:i", 1, "a"));
  table_set_int(a.get(), 0, 0, 7);
  TablePtr b(table_create("y:s", 2, "b"));
  // release() gives both tables up, since Enc frees what it is given; keeping them in a and b
  // would free them twice.
  ASSERT_TRUE(packer.Enc({a.release(), b.release()}));
  ASSERT_GT(packer.Len(), 0u);
  // Reads the buffer with the plain table call first, so the name and schema of the list are
  // checked without relying on Dec.
  TablePtr whole(table_frombuff(packer.Data(), static_cast<int>(packer.Len())));
  ASSERT_NE(whole, nullptr);
  EXPECT_STREQ(table_name(whole.get()), "TableSerializer");
  EXPECT_STREQ(table_schema(whole.get()), "subtable:t");

  TableSerializer unpacker;
  std::vector<table_t*> tables;
  ASSERT_TRUE(unpacker.Dec(packer.Data(), static_cast<int>(packer.Len()), tables));
  ASSERT_EQ(tables.size(), 2u);
  // The tables belong to unpacker, so they are used as raw pointers and not put into a TablePtr.
  EXPECT_EQ(table_get_int(tables[0], 0, 0), 7);
  EXPECT_STREQ(table_name(tables[1]), "b");

  // The packer still holds the bytes of the two tables here, so a length of 0 shows that an empty
  // list also clears the earlier result.
  EXPECT_TRUE(packer.Enc({}));
  EXPECT_EQ(packer.Len(), 0u);
  std::vector<table_t*> more;
  // Even a refused Dec drops the list decoded before it, so the pointers in tables are dead from
  // here on and are not used again.
  EXPECT_FALSE(unpacker.Dec(nullptr, 10, more));
  EXPECT_FALSE(unpacker.Dec("abc", 0, more));
  // 18 is the length of the text without its closing zero. The bytes pass the checks for null and
  // length and fail only when they are read as a table.
  EXPECT_FALSE(unpacker.Dec("not a table buffer", 18, more));
  // Both cells are left unset. The bytes form a valid table with the right name and schema, so Dec
  // fails at row 0 for want of a table, not on the buffer.
  TablePtr holes(table_create("subtable:t", 2, "TableSerializer"));
  std::vector<char> bytes(static_cast<size_t>(table_size(holes.get())));
  table_tobuff(holes.get(), bytes.data());
  EXPECT_FALSE(unpacker.Dec(bytes.data(), static_cast<int>(bytes.size()), more))
      << "a row without a table";
}

TEST(StructSerializer, RecordsHaveTheirSchemasAndDecodeByPosition) {
  core_message::MSG_HEADER h;
  h.src_id = 1;
  // The largest 32-bit value, together with the negative sub_type and a flag wider than 32 bits,
  // would show a column read with the wrong sign or width.
  h.trans_id = 0xFFFFFFFFu;
  h.trans_ss = 0x14;
  h.sub_type = -2;
  h.flag = 0x1234567890ABCDEFull;
  TablePtr t(StructSerializer::EncHeader(h));
  EXPECT_STREQ(table_schema(t.get()),
               "src_id:I;src_ins_id:I;dst_id:I;dst_ins_id:I;trans_id:I;trans_ss:I;sub_type:i;flag:Q");
  EXPECT_STREQ(table_name(t.get()), "MSG_HEADER");
  // Another table with the same column types under other names decodes the same.
  TablePtr renamed(table_create("a:I;b:I;c:I;d:I;e:I;f:I;g:i;h:Q", 1, "other"));
  // Columns 0 to 5 are the unsigned ones. The signed column 6 and the 64-bit column 7 need setters
  // of their own, which follow the loop.
  for (int c = 0; c < 6; ++c) table_set_uint(renamed.get(), 0, c, table_get_uint(t.get(), 0, c));
  table_set_int(renamed.get(), 0, 6, -2);
  table_set_uint64(renamed.get(), 0, 7, h.flag);
  core_message::MSG_HEADER back;
  ASSERT_TRUE(StructSerializer::DecHeader(renamed.get(), back));
  EXPECT_EQ(back.src_id, 1u);
  EXPECT_EQ(back.trans_id, 0xFFFFFFFFu);
  EXPECT_EQ(back.trans_ss, 0x14u);
  EXPECT_EQ(back.sub_type, -2);
  EXPECT_EQ(back.flag, h.flag);
  EXPECT_FALSE(StructSerializer::DecHeader(nullptr, back));

  core_message::MSG_MMT_REGISTER reg;
  reg.id = 4242;
  reg.name = "demo";
  reg.cmd = "/opt/qor/demo";
  TablePtr r(StructSerializer::EncRegister(reg));
  EXPECT_STREQ(table_schema(r.get()), "ver:c;id:I;name:s;cmd:s");
  EXPECT_STREQ(table_name(r.get()), "pingpong v1 info");
  core_message::MSG_MMT_REGISTER reg_back;
  ASSERT_TRUE(StructSerializer::DecRegister(r.get(), reg_back));
  // This test sets no ver, so the 1 is filled in by the record code and not by the caller.
  EXPECT_EQ(reg_back.ver, 1);
  EXPECT_EQ(reg_back.id, 4242u);
  EXPECT_EQ(reg_back.cmd, "/opt/qor/demo");

  // The members are filled in order: the third is path, which holds a single backslash, and the
  // last is ins_id. Both are checked after decoding.
  core_message::MSG_RUN_SCRIPT script{1, "x=1", "a\\b", 9};
  TablePtr s(StructSerializer::EncRunScript(script));
  EXPECT_STREQ(table_name(s.get()), "MSG_RUN_SCRIPT_BYPATH");
  core_message::MSG_RUN_SCRIPT script_back;
  ASSERT_TRUE(StructSerializer::DecRunScript(s.get(), script_back));
  EXPECT_EQ(script_back.path, "a\\b");
  EXPECT_EQ(script_back.ins_id, 9u);
  // The text is not ASCII, so the comparison at the end also shows that its bytes come through
  // unchanged.
  core_message::MSG_INFORMA_FROM_CLIENT info{1, 77, "进度"};
  TablePtr i(StructSerializer::EncInfClient(info));
  EXPECT_STREQ(table_schema(i.get()), "ver:c;id:I;infContent:s");
  core_message::MSG_INFORMA_FROM_CLIENT info_back;
  ASSERT_TRUE(StructSerializer::DecInfClient(i.get(), info_back));
  EXPECT_EQ(info_back.infContent, "进度");
}

TEST(StructSerializer, CommandRequestsAndReplies) {
  core_message::MSG_CMD_INVOKE_REQUEST bare;
  bare.app_name = "main";
  bare.path_name = "root\\view";
  bare.func_name = "OnInvoke_Draw";
  TablePtr t(StructSerializer::EncCmdInvokeRequestInfo(bare));
  // A request without parameters has no "param" column at all, instead of an empty one. The same
  // request with parameters gets it as a fifth column, at index 4.
  EXPECT_EQ(ColumnNames(t.get()),
            (std::vector<std::string>{"ver", "app_name", "path_name", "func_name"}));
  EXPECT_STREQ(table_name(t.get()), "cmd info");

  core_message::MSG_CMD_INVOKE_REQUEST with = bare;
  // One parameter each of int, string and float, so the nested "values" table has to carry a type
  // for each row.
  with.params = {Value(1), Value("two"), Value(3.5f)};
  TablePtr u(StructSerializer::EncCmdInvokeRequestInfo(with));
  EXPECT_EQ(table_cols(u.get()), 5);
  EXPECT_STREQ(table_col_name(u.get(), 4), "param");
  EXPECT_STREQ(table_name(table_get_table(u.get(), 0, 4)), "values");
  core_message::MSG_CMD_INVOKE_REQUEST back;
  ASSERT_TRUE(StructSerializer::DecCmdInvokeRequestInfo(u.get(), back));
  EXPECT_EQ(back.path_name, "root\\view");
  ASSERT_EQ(back.params.size(), 3u);
  EXPECT_STREQ(back.params[1].Str(), "two");
  EXPECT_FLOAT_EQ(back.params[2].Float(), 3.5f);

  core_message::MSG_CMD_INVOKE_REQUEST objects = bare;
  // The pointer is null, yet the Value still counts as an object and not as a null Value. One such
  // parameter makes the whole request fail.
  objects.params = {Value(static_cast<IQorObject*>(nullptr))};
  EXPECT_EQ(StructSerializer::EncCmdInvokeRequestInfo(objects), nullptr) << "an object does not travel";

  core_message::MSG_CMD_INVOKE_REPLY reply;
  // A reply treats the same Value differently from a request: the table is still made, only its
  // ret cell stays empty, and the other side reads a null Value.
  reply.value = Value(static_cast<IQorObject*>(nullptr));
  TablePtr r(StructSerializer::EncCmdInvokeReplyInfo(reply));
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(table_schema(r.get()), "ret:t");
  EXPECT_EQ(table_get_table(r.get(), 0, 0), nullptr) << "no ret table";
  core_message::MSG_CMD_INVOKE_REPLY reply_back;
  // The 9 is there to be overwritten. Without it, IsNull below would also hold if the decoder left
  // the value alone.
  reply_back.value = 9;
  EXPECT_TRUE(StructSerializer::DecCmdInvokeReplyInfo(r.get(), reply_back));
  EXPECT_TRUE(reply_back.value.IsNull());
}

TEST(StructSerializer, TemplatesAndTrees) {
  std::vector<core_message::Obj_Template_Info_Table> templates(2);
  templates[0].name = "CPluginStock";
  templates[0].funcs.resize(2);
  templates[0].funcs[0].name = "OnInvoke_Draw";
  // One character per parameter, whose code is the value type. Code 3 is the string type, so this
  // method takes one string.
  templates[0].funcs[0].params = "\x03";
  templates[0].funcs[0].id = 1;
  templates[0].funcs[1].type = 1;
  templates[0].funcs[1].id = 1000;
  // A template without methods. Its func cell stays empty, but its row must still be there, which
  // the size of 2 after decoding confirms.
  templates[1].name = "CEmpty";
  TablePtr t(StructSerializer::EncObjTemplateInfo(templates));
  EXPECT_STREQ(table_name(t.get()), "functions info");
  EXPECT_STREQ(table_schema(t.get()), "ver:c;name:s;func:t");
  EXPECT_STREQ(table_schema(table_get_table(t.get(), 0, 2)),
               "ver:c;type:c;return:i;id:i;name:s;params:s;param_name:s;document:s");
  EXPECT_EQ(table_get_table(t.get(), 1, 2), nullptr) << "no methods, no table";
  std::vector<core_message::Obj_Template_Info_Table> back;
  ASSERT_TRUE(StructSerializer::DecObjTemplateInfo(t.get(), back));
  ASSERT_EQ(back.size(), 2u);
  ASSERT_EQ(back[0].funcs.size(), 2u);
  EXPECT_EQ(back[0].funcs[1].type, 1);
  EXPECT_EQ(back[0].funcs[1].id, 1000);
  // An empty list gives no table at all, not a table of no rows, so whoever encodes must be ready
  // for null.
  EXPECT_EQ(StructSerializer::EncObjTemplateInfo({}), nullptr);
  EXPECT_EQ(StructSerializer::EncFunInfo({}), nullptr);
  // A short row keeps the defaults of the columns it lacks.
  TablePtr short_row(table_create("ver:c;type:c", 1, "template functions info"));
  std::vector<core_message::Fun_Info_Table> functions;
  ASSERT_TRUE(StructSerializer::DecFunInfo(short_row.get(), functions));
  EXPECT_EQ(functions[0].id, -1);

  // 60 children make 64 columns; 200 encode as well.
  for (size_t children : {size_t{60}, size_t{200}}) {
    core_message::Obj_Ins_Info root;
    root.obj_name = "ObjectManager";
    root.ins_name = "npdemo";
    for (size_t i = 0; i < children; ++i) {
      auto child = std::make_unique<core_message::Obj_Ins_Info>();
      // The ids run from 1 in child order, so comparing each with i + 1 after decoding also proves
      // that the order was kept.
      child->ins_id = static_cast<uint32_t>(i + 1);
      child->ins_name = "n" + std::to_string(i);
      root.children.push_back(std::move(child));
    }
    // A grandchild under child 3 makes the encoder and the decoder go down a second level, while
    // the other children have nothing below them.
    root.children[3]->children.push_back(std::make_unique<core_message::Obj_Ins_Info>());
    root.children[3]->children[0]->ins_name = "n3\\deep";
    TablePtr tree(StructSerializer::EncObjInsInfo(root));
    ASSERT_NE(tree, nullptr) << children;
    // Four columns describe the node itself and one more follows per child, sub0 being column 4.
    // With 60 children the last is sub59 in column 63, with 200 it is sub199 in column 203.
    EXPECT_EQ(table_cols(tree.get()), static_cast<int>(4 + children));
    EXPECT_STREQ(table_col_name(tree.get(), static_cast<int>(3 + children)),
                 ("sub" + std::to_string(children - 1)).c_str());
    core_message::Obj_Ins_Info* decoded = nullptr;
    ASSERT_TRUE(StructSerializer::DecObjInsInfo(tree.get(), &decoded));
    ASSERT_EQ(decoded->children.size(), children);
    for (size_t i = 0; i < children; ++i) EXPECT_EQ(decoded->children[i]->ins_id, i + 1);
    EXPECT_EQ(decoded->children[3]->children[0]->ins_name, "n3\\deep");
    // The decoded tree belongs to the test and is freed through the serializer's own call.
    StructSerializer::DestroyObjInsInfo(decoded);
  }
  // A node is read from a row, so a table of the right name with no rows is refused.
  TablePtr empty(table_create("ver:c", 0, "obj ins info"));
  core_message::Obj_Ins_Info* none = nullptr;
  EXPECT_FALSE(StructSerializer::DecObjInsInfo(empty.get(), &none));
}

// A minimal indicator for the round trip. Its table holds ten times its id, so id and table can be
// checked against each other on the way back; the line and parameter methods only fill the
// interface.
class CountingIndicator : public qor_value::IIndicator {
 public:
  explicit CountingIndicator(uint32_t id) : id_(id) {}
  bool MakeTable(table_t** out) const override {
    *out = table_create("v:i", 1, "ind");
    // Indicator 3 writes 30. The table passes to the caller, which frees it or hands it on.
    table_set_int(*out, 0, 0, static_cast<int>(id_) * 10);
    return true;
  }
  uint32_t GetId() const override { return id_; }
  void Release() override {}  // owned by MakeIndicator's list
  int ParamCount() const override { return 0; }
  int LineCount() const override { return 0; }
  int FindLine(const char*) const override { return -1; }
  void SetParam(float, int) override {}
  void SelectLine(int) override {}

 private:
  uint32_t id_;
};

// The factory given to the decoder. It makes an indicator only if the table matches the id, so a
// lost or swapped table shows up as a failed decode.
const qor_value::IIndicator* MakeIndicator(uint32_t id, table_t* table) {
  // The list owns the indicators until the program ends, because the decoded Value only gets a
  // plain pointer. Growth moves the unique_ptrs, not the indicators, so pointers given out earlier
  // stay valid.
  static std::vector<std::unique_ptr<CountingIndicator>> made;
  if (!table || table_get_int(table, 0, 0) != static_cast<int>(id) * 10) return nullptr;
  made.push_back(std::make_unique<CountingIndicator>(id));
  return made.back().get();
}

TEST(StructSerializer, ValuesTravelByKind) {
  EXPECT_TRUE(RoundTrip(Value()).IsNull());
  EXPECT_EQ(RoundTrip(Value(-7)).Int(), -7);
  EXPECT_FLOAT_EQ(RoundTrip(Value(2.5f)).Float(), 2.5f);
  EXPECT_STREQ(RoundTrip(Value("文字")).Str(), "文字");
  // target must outlive the Value that refers to it, so it is a local of the test and not a
  // temporary.
  Value target(5);
  EXPECT_EQ(RoundTrip(Value(&target)).Int(), 5) << "a reference travels as its Value";
  CountingIndicator indicator(3);
  Value ind_back =
      RoundTrip(Value(static_cast<const qor_value::IIndicator*>(&indicator)), &MakeIndicator);
  ASSERT_TRUE(ind_back.IsIndicator());
  EXPECT_EQ(ind_back.Indicator()->GetId(), 3u);
  // Encoding an indicator needs no factory but decoding does: the same sound table is refused when
  // none is given.
  table_t* no_factory = nullptr;
  ASSERT_TRUE(StructSerializer::SerializeValue(
      Value(static_cast<const qor_value::IIndicator*>(&indicator)), &no_factory));
  Value v;
  EXPECT_FALSE(StructSerializer::UnSerializeValue(no_factory, v, nullptr));
  table_destory(no_factory);

  // A 2 by 2 matrix with a different kind in each cell, the last one a matrix itself, so that
  // encoding and decoding both have to call themselves.
  Value m;
  m.ToMatrix(2u, 2u);
  m.Matrix().SetAt(0, 0, Value(1));
  m.Matrix().SetAt(0, 1, Value("b"));
  m.Matrix().SetAt(1, 0, Value(1.5f));
  Value inner;
  inner.ToMatrix(1u, 1u)->SetAt(0, 0, Value(9));
  m.Matrix().SetAt(1, 1, inner);
  table_t* t = nullptr;
  ASSERT_TRUE(StructSerializer::SerializeValue(m, &t));
  TablePtr hold(t);
  // Three columns for type and size, then four cells row by row: cell (1, 0) is column 3 + 1 * 2 +
  // 0 = 5.
  EXPECT_EQ(ColumnNames(t),
            (std::vector<std::string>{"type", "line", "column", "value", "value", "value", "value"}));
  Value back;
  ASSERT_TRUE(StructSerializer::UnSerializeValue(t, back, nullptr));
  ASSERT_TRUE(back.IsMatrix());
  EXPECT_EQ(back.Matrix().GetAt(0, 0).Int(), 1);
  EXPECT_STREQ(back.Matrix().GetAt(0, 1).Str(), "b");
  EXPECT_FLOAT_EQ(back.Matrix().GetAt(1, 0).Float(), 1.5f);
  EXPECT_EQ(back.Matrix().GetAt(1, 1).Matrix().GetAt(0, 0).Int(), 9);

  // A cell without a table form spoils the whole matrix.
  m.Matrix().SetAt(0, 0, Value(PFloat("1.5")));
  table_t* none = nullptr;
  EXPECT_FALSE(StructSerializer::SerializeValue(m, &none));
  // The out pointer is null after a failure, so there is nothing to free here.
  EXPECT_EQ(none, nullptr);

  // A matrix that claims more cells than it carries is refused before it is made.
  TablePtr claim(table_create("type:i;line:I;column:I;value:t", 1, "value"));
  // The claim is 100000 * 100000 = 10000000000 cells against the single cell column present. The
  // product does not fit in 32 bits, so this also exercises the 64-bit comparison.
  table_set_int(claim.get(), 0, 0, qor_value::kMatrix);
  table_set_uint(claim.get(), 0, 1, 100000);
  table_set_uint(claim.get(), 0, 2, 100000);
  EXPECT_FALSE(StructSerializer::UnSerializeValue(claim.get(), v, nullptr));
  // A single Value takes exactly one row; lists of Values use a "values" table instead.
  TablePtr two_rows(table_create("type:i", 2, "value"));
  EXPECT_FALSE(StructSerializer::UnSerializeValue(two_rows.get(), v, nullptr));

  std::vector<Value> list{Value(1), Value("x")};
  table_t* values = nullptr;
  // Each Value becomes a table of its own in one row of the list, so the rows can differ in kind
  // though they share the schema "type:t".
  ASSERT_TRUE(StructSerializer::SerializeValues(list, &values));
  TablePtr values_hold(values);
  EXPECT_STREQ(table_schema(values), "type:t");
  EXPECT_EQ(StructSerializer::UnSerializeValuesCount(values), 2);
  std::vector<Value> list_back;
  ASSERT_TRUE(StructSerializer::UnSerializeValues(values, list_back, nullptr));
  EXPECT_STREQ(list_back[1].Str(), "x");
}

TEST(StructSerializer, AnIntBeyondThirtyTwoBitsIsRefusedNotCut) {
  // Set up before the first call, so that the log line of the refusal is captured and can be
  // counted.
  qor_core_test::LogCapture log;
  table_t* t = nullptr;
  // The low 32 bits of 4294967296 are all zero, so a cut value would arrive as a plausible 0.
  EXPECT_FALSE(StructSerializer::SerializeValue(Value(int64_t{1} << 32), &t));
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(log.Count("消息编码：整数4294967296超出32位，无法编码！"), 1);
  // The lowest 32-bit value is still inside the range, which pins the lower limit as inclusive.
  ASSERT_TRUE(StructSerializer::SerializeValue(Value(int64_t{INT32_MIN}), &t));
  table_destory(t);
  // Type code 8 has no name and gives null, so a caller has to check before using the text.
  EXPECT_EQ(StructSerializer::GetParamsTypeString(8), nullptr);
  EXPECT_STREQ(StructSerializer::GetParamsTypeString(3), "const char*");
  EXPECT_STREQ(StructSerializer::GetParamsTypeString(7), "std::string");
  // Only has to return: null is an accepted argument.
  StructSerializer::DeleteChars(nullptr);
}

// The worked example of docs/formats/command-centre.md: the removal of object 5.
TEST(StructSerializer, TheRemovalOfObjectFiveByteForByte) {
  const std::string want =
      "01000000b3010000410000000a0000007375627461626c653a740f0000005461626c6553657269616c697a6572000000"
      "000000000000000000000000000000000002000000e500000001000000e5000000bd000000530000007372635f69643a"
      "493b7372635f696e735f69643a493b6473745f69643a493b6473745f696e735f69643a493b7472616e735f69643a493b"
      "7472616e735f73733a493b7375625f747970653a693b666c61673a510a0000004d53475f484541444552000000000000"
      "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "000000000000000000000000000000000000000000000100000000000000000000000000000000000000000000000000"
      "000000000000000000000000000081000000010000008100000070000000240000007665723a633b696e735f69643a49"
      "3b6f626a5f6e616d653a733b696e735f6e616d653a730c0000006f626a20696e7320696e666f00000000000000000000"
      "000000000000000000000000000000000000000000000000000000000000000000000100000001050000000000000000"
      "000000";
  // The header keeps its defaults and the node sets nothing but its id, so the expected bytes also
  // pin the default values of both records.
  core_message::MSG_HEADER header;
  core_message::Obj_Ins_Info node;
  node.ins_id = 5;
  TableSerializer list;
  // The two encoders return plain pointers, which Enc takes over, so nothing is left to free here.
  ASSERT_TRUE(list.Enc({StructSerializer::EncHeader(header), StructSerializer::EncObjInsInfo(node)}));
  std::string got;
  static const char kDigits[] = "0123456789abcdef";
  for (uint32_t i = 0; i < list.Len(); ++i) {
    // Without the cast, a byte of 0x80 or more would be negative where char is signed and would
    // index outside kDigits.
    const auto b = static_cast<unsigned char>(list.Data()[i]);
    // The high half comes first, so the byte 0xb3 becomes "b3".
    got += kDigits[b >> 4];
    got += kDigits[b & 15];
  }
  EXPECT_EQ(got, want);
}

}  // namespace

namespace {

// The centre's tables with a text where a table belongs, and the reverse.
TEST(StructSerializer, CellsOfTheWrongKindReadAsAbsent) {
  // Name and column name are those of a real list and only the column type differs, so the refusal
  // comes from the cell and not from the buffer.
  TablePtr list(table_create("subtable:s", 1, "TableSerializer"));
  table_set_str(list.get(), 0, 0, "not a table", 1);
  std::vector<char> bytes(static_cast<size_t>(table_size(list.get())));
  table_tobuff(list.get(), bytes.data());
  TableSerializer unpacker;
  std::vector<table_t*> tables;
  EXPECT_FALSE(unpacker.Dec(bytes.data(), static_cast<int>(bytes.size()), tables));

  // Here name holds a table and func a text. Unlike the list above, a template row with such cells
  // is still accepted, with an empty name and no methods.
  TablePtr templates(table_create("ver:c;name:t;func:s", 1, "functions info"));
  TablePtr inner(table_create("x:i", 1, "x"));
  table_set_table(templates.get(), 0, 1, inner.get(), 1);
  table_set_str(templates.get(), 0, 2, "abc", 1);
  std::vector<core_message::Obj_Template_Info_Table> infos;
  ASSERT_TRUE(StructSerializer::DecObjTemplateInfo(templates.get(), infos));
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].name, "");
  EXPECT_TRUE(infos[0].funcs.empty());

  TablePtr text_value(table_create("type:i;value:t", 1, "value"));
  // Type 3 is a string, but its value cell holds a table. The decoder takes that as a missing text
  // and answers with an empty string, not with a failure.
  table_set_int(text_value.get(), 0, 0, 3);
  table_set_table(text_value.get(), 0, 1, inner.get(), 1);
  Value v;
  ASSERT_TRUE(StructSerializer::UnSerializeValue(text_value.get(), v, nullptr));
  EXPECT_STREQ(v.Str(), "");

  TablePtr values(table_create("type:s", 1, "values"));
  table_set_str(values.get(), 0, 0, "abc", 1);
  std::vector<Value> decoded;
  // A list of Values is strict again: a row whose cell is no table fails the call. It is the first
  // row, so nothing has been appended yet.
  EXPECT_FALSE(StructSerializer::UnSerializeValues(values.get(), decoded, nullptr));
  EXPECT_TRUE(decoded.empty());
}

}  // namespace
