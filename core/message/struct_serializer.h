// core_message::StructSerializer: the encoders and decoders of the
// command-centre records (messages.h), of Values and of Value lists, each
// record a one-row table of a fixed schema and name
// (docs/formats/command-centre.md). Decoders read columns by position, not
// by name, and never read past the tables they are given: a table that lacks
// a column reads it as 0 or empty.
//
// Encoders give a new table, the caller's, or null when the record has no
// table form; decoders give false. Nothing throws. Value tables: kinds 0 to 5
// travel (a reference as the Value it refers to); objects, PFloat, VFloat and
// times have no table form, nor has an int beyond the 32 bits of "value:i"
// (refused and logged, never cut). All static; any thread may call.
#pragma once

#include <cstdint>
#include <vector>

#include "base/table/table.h"
#include "core/message/messages.h"
#include "core/value/value.h"
#include "qor_core_export.h"

namespace core_message {

// Makes an indicator from its id and table (borrowed for the call); null
// when it cannot.
using IndicatorFactory = const qor_value::IIndicator* (*)(uint32_t id, table_t* table);

class QOR_CORE_API StructSerializer {
 public:
  static table_t* EncHeader(const MSG_HEADER& record);
  static table_t* EncRegister(const MSG_MMT_REGISTER& record);
  static table_t* EncCmdInvokeRequestInfo(const MSG_CMD_INVOKE_REQUEST& record);
  // The reply of a result without a table form has an empty "ret".
  static table_t* EncCmdInvokeReplyInfo(const MSG_CMD_INVOKE_REPLY& record);
  static table_t* EncRunScript(const MSG_RUN_SCRIPT& record);
  static table_t* EncInfClient(const MSG_INFORMA_FROM_CLIENT& record);
  // Null for an empty list.
  static table_t* EncObjTemplateInfo(const std::vector<Obj_Template_Info_Table>& templates);
  static table_t* EncFunInfo(const std::vector<Fun_Info_Table>& functions);
  // The whole tree; null when a node cannot be made.
  static table_t* EncObjInsInfo(const Obj_Ins_Info& root);

  static bool DecHeader(table_t* table, MSG_HEADER& record);
  static bool DecRegister(table_t* table, MSG_MMT_REGISTER& record);
  // The parameters decode up to the first that does not; true either way.
  static bool DecCmdInvokeRequestInfo(table_t* table, MSG_CMD_INVOKE_REQUEST& record,
                                      IndicatorFactory factory = nullptr);
  // True even when "ret" does not decode (the Value is then null).
  static bool DecCmdInvokeReplyInfo(table_t* table, MSG_CMD_INVOKE_REPLY& record,
                                    IndicatorFactory factory = nullptr);
  static bool DecRunScript(table_t* table, MSG_RUN_SCRIPT& record);
  static bool DecInfClient(table_t* table, MSG_INFORMA_FROM_CLIENT& record);
  static bool DecObjTemplateInfo(table_t* table, std::vector<Obj_Template_Info_Table>& templates);
  static bool DecFunInfo(table_t* table, std::vector<Fun_Info_Table>& functions);
  // A new tree for DestroyObjInsInfo; false for a null table or one without rows.
  static bool DecObjInsInfo(table_t* table, Obj_Ins_Info** out);
  static void DestroyObjInsInfo(Obj_Ins_Info* root);

  // A "value" table of the Value into *out; false (and no table) when it has
  // no table form.
  static bool SerializeValue(const qor_value::Value& value, table_t** out);
  // A "values" table, one row per Value; false at the first without a form.
  static bool SerializeValues(const std::vector<qor_value::Value>& values, table_t** out);
  // Into value (replaced); false when the table does not hold one Value.
  static bool UnSerializeValue(table_t* table, qor_value::Value& value, IndicatorFactory factory);
  // Appends in row order, stopping at the first that does not decode.
  static bool UnSerializeValues(table_t* table, std::vector<qor_value::Value>& values,
                                IndicatorFactory factory);
  static int UnSerializeValuesCount(table_t* table);

  // "void", "int", "float", "const char*", "indicator", "matrix", "qorobj",
  // "std::string" for the codes 0 to 7; null for any other.
  static const char* GetParamsTypeString(int code);
  static const char* const param_list_k[8];
  // Frees a text allocated as an array; null is ignored.
  static void DeleteChars(char* text);
};

}  // namespace core_message
