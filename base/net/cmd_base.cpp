/*
 * Gives commands their starting state: no event, number 0, no result address, no tail.
 */
#include "base/net/cmd_base.h"

CmdBase::CmdBase() : wait_event(nullptr), seq_no(0), result_out(nullptr) {}

CmdBase::~CmdBase() = default;

CmdTail CmdBase::TakeTail() { return nullptr; }

CmdBaseEx::CmdBaseEx() : type(0) {}

CmdBaseEx::CmdBaseEx(int type_in) : type(type_in) {}

CmdBaseEx::~CmdBaseEx() = default;
