// libqor_core.so: the object, command and value core: the variant Value and
// the matrix of Values, the object interfaces and the object tree with its
// templates, named commands and their scheduler, the thread pool, and the
// link to the main application's command centre with the C command API,
// the data-proxy client through which views receive market data, and the
// formatting of data tables into display text.
//
// Names are in the namespaces the system gives them: qor_value (values),
// obj_system (objects and templates), qor_com (the COM-like base),
// cmd_system (commands, the scheduler, registration), core_message (the
// command-centre records), qor_core (the module and the pool); IQorObject,
// IQorCommand and IPCSocket are global, the CP_* functions plain C. Failures
// are reported by return values and logged on the module's log; Value and
// matrix conversions throw cmd_system::RuntimeError. Text is GBK. Each
// header below states its own contract; headers named *_internal.h are the
// library's own.
#pragma once

// The module.
#include "core/runtime/log_helper.h"  // sinks for a logger: a file, the console, a configuration
#include "core/runtime/module_log.h"  // the module's own log

// Values.
#include "core/value/matrix.h"         // the matrix of Values, dense, over a table, or a sub-matrix
#include "core/value/runtime_error.h"  // the run-time error of conversions and handlers
#include "core/value/value.h"          // the variant of every parameter and result

// Objects and the object tree.
#include "core/object/caller.h"            // the caller rule: where a call came from, what a mark admits
#include "core/object/func_info.h"         // method tables and their handlers
#include "core/object/object_manager.h"    // the object tree by path and id
#include "core/object/qor_base_object.h"   // the base that dispatches named methods
#include "core/object/qor_com.h"           // the COM-like base of reference-counted objects
#include "core/object/qor_object.h"        // IQorObject and IQorCommand
#include "core/object/template_manager.h"  // object templates and the built-in commands

// Commands.
#include "core/command/cmd_invoke_proxy.h"  // sending and posting commands
#include "core/command/cmd_scheduler.h"     // the queue that runs commands on the UI thread
#include "core/command/qor_command.h"       // a command and its targets

// The command centre.
#include "core/link/ipc_socket.h"            // the link to the command centre
#include "core/message/messages.h"           // the records of the messages
#include "core/message/struct_serializer.h"  // records and Values as tables
#include "core/message/table_serializer.h"   // lists of tables in one buffer
#include "core/proxy/cp_api.h"               // the plain C command functions
#include "core/proxy/proxy_register.h"       // registration with the centre

// Work.
#include "core/pool/thread_pool.h"  // the thread pool on a completion port

// Market data.
#include "core/client/channel_proxy.h"  // the pluggable request channel
#include "core/client/feed_hub.h"       // the data-proxy client and its request wrappers
#include "core/client/qor_plugin.h"     // the view interface that receives the data
#include "core/client/quiet_view.h"     // the view interface doing nothing, to derive from

// Display texts.
#include "core/format/cfg_rule_api.h"    // the configuration rules with qor_core's requests
#include "core/format/format_context.h"  // the base tables that formatting reads
#include "core/format/format_table.h"    // data tables formatted into display tables
#include "core/format/tags.h"            // the rich-text tags of display texts
