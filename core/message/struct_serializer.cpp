// The records of the command-centre messages as one-row tables.
#include "core/message/struct_serializer.h"

#include <memory>
#include <string>

#include "core/message/cells_internal.h"

namespace core_message {

namespace {

// Lets TablePtr free a half-built table on an early return; release() ends that once the table is
// handed on.
struct TableDeleter {
  void operator()(table_t* t) const { table_destory(t); }
};
using TablePtr = std::unique_ptr<table_t, TableDeleter>;

// Reads the columns of one row by position; a column the table lacks gives
// the default.
class Row {
 public:
  // Borrows the table and never frees it, so the table must outlive the Row. The column count is
  // read once, here.
  Row(table_t* table, int row) : table_(table), row_(row), columns_(table_cols(table)) {}
  bool Has(int c) const { return c < columns_; }
  // The fallback stands in only for a missing column; a cell that is present is returned as it is,
  // even when it is 0.
  int32_t Int(int c, int32_t fallback = 0) const { return Has(c) ? table_get_int(table_, row_, c) : fallback; }
  uint32_t UInt(int c) const { return Has(c) ? table_get_uint(table_, row_, c) : 0; }
  uint64_t UInt64(int c) const { return Has(c) ? table_get_uint64(table_, row_, c) : 0; }
  std::string Text(int c) const {
    const char* s = Has(c) ? TextCell(table_, row_, c) : nullptr;
    // TextCell gives null for a column of another kind, and a std::string must not be built from
    // null, so such a cell reads as empty.
    return s ? s : "";
  }
  table_t* Table(int c) const { return Has(c) ? TableCell(table_, row_, c) : nullptr; }

 private:
  table_t* table_;
  int row_;
  int columns_;
};

void SetText(table_t* t, int row, int column, const std::string& text) {
  // Passed as a C string, so the text ends at its first zero byte: "ab", a zero byte and "cd"
  // would travel as "ab".
  table_set_str(t, row, column, text.c_str(), 1);
}

// Fills one row by position. The column numbers must keep to the schema string in EncFunInfo and
// to the reads in DecFunInfo.
void WriteFunction(table_t* t, int row, const Fun_Info_Table& f) {
  table_set_int(t, row, 0, f.ver);
  table_set_int(t, row, 1, f.type);
  table_set_int(t, row, 2, f.ret);
  table_set_int(t, row, 3, f.id);
  SetText(t, row, 4, f.name);
  SetText(t, row, 5, f.params);
  SetText(t, row, 6, f.param_name);
  SetText(t, row, 7, f.document);
}

}  // namespace

// The index is the type code, so the order carries meaning. The bound in GetParamsTypeString must
// change together with the size.
const char* const StructSerializer::param_list_k[8] = {"void",   "int",    "float",  "const char*",
                                                        "indicator", "matrix", "qorobj", "std::string"};

table_t* StructSerializer::EncHeader(const MSG_HEADER& h) {
  // The setters below address columns by position, and DecHeader reads them the same way, so a
  // column moved here must move in both.
  table_t* t = table_create("src_id:I;src_ins_id:I;dst_id:I;dst_ins_id:I;trans_id:I;trans_ss:I;sub_type:i;flag:Q", 1,
                            "MSG_HEADER");
  if (!t) return nullptr;
  table_set_uint(t, 0, 0, h.src_id);
  table_set_uint(t, 0, 1, h.src_ins_id);
  table_set_uint(t, 0, 2, h.dst_id);
  table_set_uint(t, 0, 3, h.dst_ins_id);
  table_set_uint(t, 0, 4, h.trans_id);
  table_set_uint(t, 0, 5, h.trans_ss);
  table_set_int(t, 0, 6, h.sub_type);
  // flag is 64 bits wide; the 32-bit setter used for the ids would lose its upper half.
  table_set_uint64(t, 0, 7, h.flag);
  return t;
}

bool StructSerializer::DecHeader(table_t* table, MSG_HEADER& h) {
  if (!table) return false;
  // Neither the table's name nor its schema is checked. With only four columns, trans_id and the
  // fields after it are set to 0, whatever h held before.
  Row r(table, 0);
  h.src_id = r.UInt(0);
  h.src_ins_id = r.UInt(1);
  h.dst_id = r.UInt(2);
  h.dst_ins_id = r.UInt(3);
  h.trans_id = r.UInt(4);
  h.trans_ss = r.UInt(5);
  h.sub_type = r.Int(6);
  h.flag = r.UInt64(7);
  return true;
}

table_t* StructSerializer::EncRegister(const MSG_MMT_REGISTER& m) {
  table_t* t = table_create("ver:c;id:I;name:s;cmd:s", 1, "pingpong v1 info");
  if (!t) return nullptr;
  table_set_int(t, 0, 0, m.ver);
  table_set_uint(t, 0, 1, m.id);
  SetText(t, 0, 2, m.name);
  SetText(t, 0, 3, m.cmd);
  return t;
}

bool StructSerializer::DecRegister(table_t* table, MSG_MMT_REGISTER& m) {
  if (!table) return false;
  Row r(table, 0);
  // The cast keeps the low 8 bits, so a cell holding 257 would give version 1.
  m.ver = static_cast<uint8_t>(r.Int(0));
  m.id = r.UInt(1);
  m.name = r.Text(2);
  m.cmd = r.Text(3);
  return true;
}

table_t* StructSerializer::EncCmdInvokeRequestInfo(const MSG_CMD_INVOKE_REQUEST& m) {
  TablePtr params;
  if (!m.params.empty()) {
    table_t* p = nullptr;
    // The parameters are built first, and one without a table form fails the whole request, so a
    // command is never sent with fewer arguments than it was given.
    if (!SerializeValues(m.params, &p)) return nullptr;
    params.reset(p);
  }
  std::string schema = "ver:c;app_name:s;path_name:s;func_name:s";
  // The fifth column exists only when there are parameters; the decoder takes its absence to mean
  // none.
  if (params) schema += ";param:t";
  table_t* t = table_create(schema.c_str(), 1, "cmd info");
  if (!t) return nullptr;
  table_set_int(t, 0, 0, m.ver);
  SetText(t, 0, 1, m.app_name);
  SetText(t, 0, 2, m.path_name);
  SetText(t, 0, 3, m.func_name);
  // Ownership passes to the outer table here. Without release() the parameter table would also be
  // freed when params goes out of scope.
  if (params) table_set_table_raw(t, 0, 4, params.release());
  return t;
}

bool StructSerializer::DecCmdInvokeRequestInfo(table_t* table, MSG_CMD_INVOKE_REQUEST& m,
                                               IndicatorFactory factory) {
  if (!table) return false;
  Row r(table, 0);
  m.ver = r.Int(0);
  m.app_name = r.Text(1);
  m.path_name = r.Text(2);
  m.func_name = r.Text(3);
  // Decoded values are appended, so a record that is used again keeps its earlier parameters in
  // front of the new ones.
  if (r.Has(4)) UnSerializeValues(r.Table(4), m.params, factory);
  return true;
}

table_t* StructSerializer::EncCmdInvokeReplyInfo(const MSG_CMD_INVOKE_REPLY& m) {
  table_t* t = table_create("ret:t", 1, "MSG_CMD_INVOKE_REPLY");
  if (!t) return nullptr;
  table_t* value = nullptr;
  // A result that cannot be serialised leaves the cell unset, and the reply is still returned, so
  // the requester can get an answer.
  if (SerializeValue(m.value, &value)) table_set_table_raw(t, 0, 0, value);
  return t;
}

bool StructSerializer::DecCmdInvokeReplyInfo(table_t* table, MSG_CMD_INVOKE_REPLY& m, IndicatorFactory factory) {
  if (!table) return false;
  Row r(table, 0);
  // Resets the value on failure, so that neither an old nor a half-read result remains in the
  // record.
  if (!UnSerializeValue(r.Table(0), m.value, factory)) m.value = qor_value::Value();
  return true;
}

table_t* StructSerializer::EncRunScript(const MSG_RUN_SCRIPT& m) {
  table_t* t = table_create("ver:c;script:s;path:s;ins_id:I", 1, "MSG_RUN_SCRIPT_BYPATH");
  if (!t) return nullptr;
  table_set_int(t, 0, 0, m.ver);
  SetText(t, 0, 1, m.script);
  SetText(t, 0, 2, m.path);
  table_set_uint(t, 0, 3, m.ins_id);
  return t;
}

bool StructSerializer::DecRunScript(table_t* table, MSG_RUN_SCRIPT& m) {
  if (!table) return false;
  Row r(table, 0);
  m.ver = r.Int(0);
  m.script = r.Text(1);
  m.path = r.Text(2);
  m.ins_id = r.UInt(3);
  return true;
}

table_t* StructSerializer::EncInfClient(const MSG_INFORMA_FROM_CLIENT& m) {
  table_t* t = table_create("ver:c;id:I;infContent:s", 1, "MSG_INFORMA_FROM_CLIENT");
  if (!t) return nullptr;
  table_set_int(t, 0, 0, m.ver);
  table_set_uint(t, 0, 1, m.id);
  SetText(t, 0, 2, m.infContent);
  return t;
}

bool StructSerializer::DecInfClient(table_t* table, MSG_INFORMA_FROM_CLIENT& m) {
  if (!table) return false;
  Row r(table, 0);
  m.ver = r.Int(0);
  m.id = r.UInt(1);
  m.infContent = r.Text(2);
  return true;
}

table_t* StructSerializer::EncFunInfo(const std::vector<Fun_Info_Table>& functions) {
  if (functions.empty()) return nullptr;
  table_t* t = table_create("ver:c;type:c;return:i;id:i;name:s;params:s;param_name:s;document:s",
                            static_cast<int>(functions.size()), "template functions info");
  if (!t) return nullptr;
  for (size_t i = 0; i < functions.size(); ++i) WriteFunction(t, static_cast<int>(i), functions[i]);
  return t;
}

bool StructSerializer::DecFunInfo(table_t* table, std::vector<Fun_Info_Table>& functions) {
  if (!table) return false;
  // A table without rows is valid: nothing is appended and the result is true.
  for (int row = 0, rows = table_rows(table); row < rows; ++row) {
    Row r(table, row);
    Fun_Info_Table f;
    // The struct's own defaults are the fallbacks here, so a missing id column gives -1 and a
    // missing version gives 1, not 0.
    f.ver = static_cast<uint8_t>(r.Int(0, f.ver));
    f.type = static_cast<uint8_t>(r.Int(1, f.type));
    f.ret = r.Int(2, f.ret);
    f.id = r.Int(3, f.id);
    f.name = r.Text(4);
    f.params = r.Text(5);
    f.param_name = r.Text(6);
    f.document = r.Text(7);
    functions.push_back(std::move(f));
  }
  return true;
}

table_t* StructSerializer::EncObjTemplateInfo(const std::vector<Obj_Template_Info_Table>& templates) {
  if (templates.empty()) return nullptr;
  table_t* t = table_create("ver:c;name:s;func:t", static_cast<int>(templates.size()), "functions info");
  if (!t) return nullptr;
  for (size_t i = 0; i < templates.size(); ++i) {
    const int row = static_cast<int>(i);
    table_set_int(t, row, 0, templates[i].ver);
    SetText(t, row, 1, templates[i].name);
    // EncFunInfo gives null for a template without functions. The cell then stays unset and the
    // row is still sent with its name.
    if (table_t* functions = EncFunInfo(templates[i].funcs)) table_set_table_raw(t, row, 2, functions);
  }
  return t;
}

bool StructSerializer::DecObjTemplateInfo(table_t* table, std::vector<Obj_Template_Info_Table>& templates) {
  if (!table) return false;
  for (int row = 0, rows = table_rows(table); row < rows; ++row) {
    Row r(table, row);
    Obj_Template_Info_Table info;
    info.ver = static_cast<uint8_t>(r.Int(0, info.ver));
    info.name = r.Text(1);
    // A missing column or one of another kind gives null, which leaves funcs empty but keeps the
    // template.
    if (table_t* functions = r.Table(2)) DecFunInfo(functions, info.funcs);
    templates.push_back(std::move(info));
  }
  return true;
}

table_t* StructSerializer::EncObjInsInfo(const Obj_Ins_Info& node) {
  // One column per child: no limit on their number.
  std::string schema = "ver:c;ins_id:I;obj_name:s;ins_name:s";
  // Two children add ";sub0:t;sub1:t", which become columns 4 and 5, after the four fixed ones.
  for (size_t i = 0; i < node.children.size(); ++i) schema += ";sub" + std::to_string(i) + ":t";
  TablePtr t(table_create(schema.c_str(), 1, "obj ins info"));
  if (!t) return nullptr;
  table_set_int(t.get(), 0, 0, node.ver);
  table_set_uint(t.get(), 0, 1, node.ins_id);
  SetText(t.get(), 0, 2, node.obj_name);
  SetText(t.get(), 0, 3, node.ins_name);
  for (size_t i = 0; i < node.children.size(); ++i) {
    // Encodes the subtree by recursion. A null child fails the whole tree instead of leaving its
    // column empty, and the smart pointer then frees this node's table.
    table_t* child = node.children[i] ? EncObjInsInfo(*node.children[i]) : nullptr;
    if (!child) return nullptr;
    table_set_table_raw(t.get(), 0, static_cast<int>(4 + i), child);
  }
  return t.release();
}

bool StructSerializer::DecObjInsInfo(table_t* table, Obj_Ins_Info** out) {
  // The row count is checked because the reads below go straight to row 0.
  if (!table || !out || table_rows(table) < 1) return false;
  auto node = std::make_unique<Obj_Ins_Info>();
  Row r(table, 0);
  node->ver = static_cast<uint8_t>(r.Int(0, node->ver));
  node->ins_id = r.UInt(1);
  node->obj_name = r.Text(2);
  node->ins_name = r.Text(3);
  // Every column from the fifth on is taken as a child, whatever its name: a table of 6 columns
  // yields at most two.
  for (int c = 4, columns = table_cols(table); c < columns; ++c) {
    Obj_Ins_Info* child = nullptr;
    // A column that does not decode is skipped and later children move up: if sub0 is bad, sub1
    // becomes children[0].
    if (DecObjInsInfo(r.Table(c), &child)) node->children.emplace_back(child);
  }
  *out = node.release();
  return true;
}

// Deleting the root frees the whole tree, as each node owns its children through unique_ptr. Pass
// only a root, never a node that a parent still owns.
void StructSerializer::DestroyObjInsInfo(Obj_Ins_Info* root) { delete root; }

const char* StructSerializer::GetParamsTypeString(int code) {
  // Both ends are checked before indexing, so -1 and 8 give null.
  return code >= 0 && code < 8 ? param_list_k[code] : nullptr;
}

// The array form of delete must match new[]; text from malloc or a std::string must not be passed.
void StructSerializer::DeleteChars(char* text) { delete[] text; }

}  // namespace core_message
