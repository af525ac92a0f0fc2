// What the command centre sends: the payload of a message, a list of tables.
// Every record decoder reads every table of the list (headers, requests,
// replies, trees, templates, nested matrix Values), and every Value that
// decoded is written again and read back.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/table/table.h"
#include "core/message/struct_serializer.h"
#include "core/message/table_serializer.h"

namespace {

using core_message::StructSerializer;

// Whatever the serializer accepts has to be readable again, so a failed read aborts; a value it
// refuses is passed over. The two values are not compared.
void Reencode(const qor_value::Value& value) {
  table_t* table = nullptr;
  if (StructSerializer::SerializeValue(value, &table)) {
    qor_value::Value again;
    if (!StructSerializer::UnSerializeValue(table, again, nullptr)) std::abort();
    table_destory(table);
  }
}

// Most results are ignored, because refusing a table of another kind is a normal outcome. Each
// decoder fills a fresh struct, so nothing one leaves behind reaches the next.
void DecodeEvery(table_t* table) {
  core_message::MSG_HEADER header;
  StructSerializer::DecHeader(table, header);
  core_message::MSG_MMT_REGISTER reg;
  StructSerializer::DecRegister(table, reg);
  core_message::MSG_RUN_SCRIPT script;
  StructSerializer::DecRunScript(table, script);
  core_message::MSG_INFORMA_FROM_CLIENT info;
  StructSerializer::DecInfClient(table, info);
  std::vector<core_message::Obj_Template_Info_Table> templates;
  StructSerializer::DecObjTemplateInfo(table, templates);
  std::vector<core_message::Fun_Info_Table> functions;
  StructSerializer::DecFunInfo(table, functions);

  // On success the tree belongs to this function: it is encoded once more, then released through
  // DestroyObjInsInfo. The encoder may give no table, so that is tested before freeing.
  core_message::Obj_Ins_Info* root = nullptr;
  if (StructSerializer::DecObjInsInfo(table, &root)) {
    table_t* tree = StructSerializer::EncObjInsInfo(*root);
    if (tree) table_destory(tree);
    StructSerializer::DestroyObjInsInfo(root);
  }

  core_message::MSG_CMD_INVOKE_REQUEST request;
  StructSerializer::DecCmdInvokeRequestInfo(table, request);
  // The parameters are re-encoded even when the decoder reported failure, so whatever it filled in
  // before giving up is covered too.
  for (const qor_value::Value& p : request.params) Reencode(p);
  core_message::MSG_CMD_INVOKE_REPLY reply;
  StructSerializer::DecCmdInvokeReplyInfo(table, reply);
  Reencode(reply.value);

  qor_value::Value value;
  if (StructSerializer::UnSerializeValue(table, value, nullptr)) Reencode(value);
  std::vector<qor_value::Value> values;
  StructSerializer::UnSerializeValues(table, values, nullptr);
  StructSerializer::UnSerializeValuesCount(table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  table_clean_schema_pool();
  // The limit is 16,777,216 bytes, which also keeps the size within int for the cast below.
  if (size > (1u << 24)) return 0;
  core_message::TableSerializer list;
  std::vector<table_t*> tables;
  if (!list.Dec(data, static_cast<int>(size), tables)) return 0;
  for (table_t* table : tables) DecodeEvery(table);
  // A whole list packs again.
  std::vector<table_t*> copies;
  // Packs clones rather than the tables that the first serializer decoded.
  for (table_t* table : tables) copies.push_back(table_clone(table));
  core_message::TableSerializer again;
  again.Enc(copies);
  return 0;
}
