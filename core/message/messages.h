// The records that travel between a process and the main application's
// command centre, each as a one-row table of a fixed schema and name
// (docs/formats/command-centre.md), and the message types of the link.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/value/value.h"

namespace core_message {

// The packet types of the link.
enum MessageType : int {
  kRegister = 1,     // header and MSG_MMT_REGISTER
  kTemplates = 2,    // header and the "functions info" list
  kObjectTree = 3,   // header and the whole "obj ins info" tree; from the centre: send it again
  kCommand = 4,      // header and a command request or reply
  kEndProcess = 8,   // the decimal text of the handshake's token, both ways
  kClientInfo = 9,   // header and MSG_INFORMA_FROM_CLIENT
  kNodeAdded = 11,   // header and a parent node with the added node as its child
  kNodeRemoved = 12  // header and a node holding the removed object's id
};

// Bits of MSG_HEADER::trans_ss.
constexpr uint32_t kNoReply = 0x04;         // a request that wants no reply (we send it when posting)
constexpr uint32_t kNoReplyOther = 0x08;    // also: no reply, in a request received
constexpr uint32_t kFailed = 0x10;          // a reply of a command that failed
constexpr uint32_t kReplyStateBits = 0xF0;  // cleared in a successful reply

// Sub-types of a command message.
constexpr int32_t kInvokeRequest = 1;
constexpr int32_t kInvokeReply = 2;

// "MSG_HEADER": "src_id:I;src_ins_id:I;dst_id:I;dst_ins_id:I;trans_id:I;trans_ss:I;sub_type:i;flag:Q".
struct MSG_HEADER {
  uint32_t src_id = 0;
  uint32_t src_ins_id = 0;
  uint32_t dst_id = 0;
  uint32_t dst_ins_id = 0;
  uint32_t trans_id = 0;
  uint32_t trans_ss = 0;
  int32_t sub_type = 0;
  uint64_t flag = 0;  // a request's correlation id, echoed in its reply
};

// "pingpong v1 info": "ver:c;id:I;name:s;cmd:s".
struct MSG_MMT_REGISTER {
  uint8_t ver = 1;
  uint32_t id = 0;   // the process id
  std::string name;  // the application name
  std::string cmd;   // the program
};

// A row of "template functions info":
// "ver:c;type:c;return:i;id:i;name:s;params:s;param_name:s;document:s".
struct Fun_Info_Table {
  uint8_t ver = 1;
  uint8_t type = 0;  // 0 an invoke method, 1 a command
  int32_t ret = 0;
  int32_t id = -1;
  std::string name;
  std::string params;
  std::string param_name;
  std::string document;
};

// A row of "functions info": "ver:c;name:s;func:t".
struct Obj_Template_Info_Table {
  uint8_t ver = 1;
  std::string name;
  std::vector<Fun_Info_Table> funcs;  // invoke methods first, then commands
};

// "obj ins info": "ver:c;ins_id:I;obj_name:s;ins_name:s", then ";sub<i>:t"
// for each child i.
struct Obj_Ins_Info {
  uint8_t ver = 1;
  uint32_t ins_id = 0;   // 0 for the root
  std::string obj_name;  // the template name; "ObjectManager" for the root
  std::string ins_name;  // the path; the manager path for the root
  std::vector<std::unique_ptr<Obj_Ins_Info>> children;
};

// "cmd info": "ver:c;app_name:s;path_name:s;func_name:s", then ";param:t"
// (a "values" table) when there are parameters.
struct MSG_CMD_INVOKE_REQUEST {
  int32_t ver = 1;
  std::string app_name;
  std::string path_name;
  std::string func_name;
  std::vector<qor_value::Value> params;
};

// "MSG_CMD_INVOKE_REPLY": "ret:t", the result's value table.
struct MSG_CMD_INVOKE_REPLY {
  int32_t ver = 1;
  qor_value::Value value;
};

// "MSG_RUN_SCRIPT_BYPATH": "ver:c;script:s;path:s;ins_id:I".
struct MSG_RUN_SCRIPT {
  int32_t ver = 1;
  std::string script;
  std::string path;
  uint32_t ins_id = 0;
};

// "MSG_INFORMA_FROM_CLIENT": "ver:c;id:I;infContent:s".
struct MSG_INFORMA_FROM_CLIENT {
  int32_t ver = 1;
  uint32_t id = 0;
  std::string infContent;
};

}  // namespace core_message
