// libqor_base.so: the foundation under every deliverable but the formula
// translator and the catalogue compiler: logging, time and fixed-point
// numbers, paths and files, text, the table type, storage, hashes and ciphers,
// downloads, the network kernel, configuration documents and rules, XML
// helpers, and the module's start-up.
//
// Everything is in qor_base:: but the table type's and the configuration's
// plain C exports, the time value types the system names globally
// (qor_time_t, PFloat, VFloat) and the configuration classes (CConfig,
// CConfigManager and kin). Failures are reported by return values and
// written to the log, never by exceptions, except where a header names one
// (the SQLite wrapper, the XML DOM wrappers). All text
// is GBK unless a name says UTF-8 or UTF-16. Each header below states its own
// contract; headers named *_internal.h are the library's own.
#pragma once

// The module: start-up, locks, singletons, options, timers.
#include "base/runtime/at_exit.h"              // the at-exit manager
#include "base/runtime/command_line_option.h"  // name=value&name=value options
#include "base/runtime/critical_section.h"     // the shared recursive lock
#include "base/runtime/high_timer.h"           // stopwatches
#include "base/runtime/lazy_singleton.h"       // singletons made on first use
#include "base/runtime/module.h"               // the module's handle, the default message procedure
#include "base/runtime/module_teardown.h"      // teardowns at unload
#include "base/runtime/qor_timer.h"            // repeating window timers
#include "base/runtime/spare_blocks.h"         // freed blocks kept for threads that hand memory over
#include "base/runtime/task_thread.h"          // one thread that runs posted closures

// Logging.
#include "base/log/appender.h"  // callback, console, debug, file and window sinks
#include "base/log/qor_log.h"   // the logger, categories and levels
#include "base/log/wide_format.h"  // printf-style formatting of UTF-16 text

// Time and numbers.
#include "base/time/calendar.h"     // calendar boundaries and conversions
#include "base/time/crt_time.h"     // the run-time library's time conversions
#include "base/time/fixed_point.h"  // PFloat and VFloat
#include "base/time/numeral.h"      // number reading and tolerant compares
#include "base/time/qor_time.h"     // qor_time_t
#include "base/time/time_cus.h"     // run-time time values with calendar parts
#include "base/time/time_format.h"  // formats with quarter names

// Text.
#include "base/text/algorithm_helper.h"  // searches over arrays and texts
#include "base/text/byte_buffer.h"       // shared fixed-size blocks
#include "base/text/pinyin.h"            // pinyin initials and character sets
#include "base/text/request_value.h"     // IsSafeRequestValue: values spliced into requests
#include "base/text/text.h"              // conversion, splitting, character tests
#include "base/text/url_parameter.h"     // query strings

// Paths, files and folders.
#include "base/fs/dir_helper.h"     // folder helpers
#include "base/fs/file_helper.h"    // file helpers
#include "base/fs/module_folder.h"  // the module folder
#include "base/fs/path.h"           // the path value

// The table type and storage.
#include "base/storage/file_status.h"     // a store file's times and size
#include "base/storage/leveldb_imp.h"     // one leveldb database
#include "base/storage/qor_file.h"        // files of the local file store
#include "base/storage/qor_webp.h"        // WebP images
#include "base/storage/sqlite_wrapper.h"  // SQLite 3 databases
#include "base/storage/stdio_qor_file.h"  // store files in text mode
#include "base/storage/zip_helper.h"      // ZIP archives and zlib
#include "base/table/table.h"             // the self-describing table (C exports)
#include "base/table/table_spare_blocks.h"  // the table heap on the spare blocks, for tables handed between threads

// Configuration documents, modes, folders, profiles and rules.
#include "base/config/cfg_help.h"         // the handle on a configuration document
#include "base/config/cfg_node.h"         // the node interface
#include "base/config/cfg_path.h"         // where a configuration file lives; safe saves
#include "base/config/cfg_rules.h"        // rule files: the first rule that holds for an object
#include "base/config/config.h"           // the document interface
#include "base/config/config_api.h"       // plain exports over documents, nodes and profiles
#include "base/config/config_manager.h"   // opening named configurations
#include "base/config/config_operater.h"  // config.xml: configurations and modes
#include "base/config/element_info.h"     // what config.xml says of one configuration
#include "base/config/path_manager.h"     // the process's configuration folders
#include "base/config/path_service.h"     // configuration folders and categories
#include "base/config/simple_config.h"    // profile stores in a configuration document
#include "base/config/xml_cfg_node.h"     // the node over TinyXML
#include "base/config/xml_config.h"       // the document over TinyXML

// Hashes, ciphers and downloads.
#include "base/crypto/crc32.h"     // CRC-32
#include "base/crypto/crpty.h"     // AES-128-CBC, MD5, Base64
#include "base/net/net_down_up.h"  // URL downloads

// The network kernel.
#include "base/net/cmd_base.h"      // commands
#include "base/net/cmd_executor.h"  // the command executor: a worker thread or a window
#include "base/net/dm_buffer.h"     // byte buffers for payloads
#include "base/net/dm_dns.h"        // name resolution
#include "base/net/dm_kernel.h"     // kernel instances, commands and messages on them
#include "base/net/dm_socket.h"     // TCP connections and listeners with the packet framing
#include "base/net/dm_timer.h"      // repeating timers
#include "base/net/dm_websocket.h"  // websocket clients and servers, over TCP or TLS
#include "base/net/easyspdy.h"      // SPDY clients and servers (C interface)

// The COM interface wrappers and the XML DOM's wrapper classes.
#include "base/xml/class_factories.h"                   // one factory per DOM class id
#include "base/xml/com_exception.h"                     // CComException
#include "base/xml/dom_character_data.h"                // text, comment and CDATA wrappers
#include "base/xml/dom_declaration.h"                   // processing instruction and DTD wrappers
#include "base/xml/dom_document.h"                      // document wrappers
#include "base/xml/dom_element.h"                       // element and attribute wrappers
#include "base/xml/dom_forward.h"                       // the wrapper classes declared ahead
#include "base/xml/dom_node.h"                          // the node members and the node wrapper
#include "base/xml/dom_node_list.h"                     // node list, selection and attribute map wrappers
#include "base/xml/dom_parse_error.h"                   // parse error and implementation wrappers
#include "base/xml/http_request.h"                      // HTTP request wrappers
#include "base/xml/interface_calling_wrapper.h"         // CInterfaceCallingWrapper
#include "base/xml/interface_implementation_wrapper.h"  // bases for objects that implement COM
#include "base/xml/msxml_wrappers.h"                    // every DOM wrapper and factory
#include "base/xml/schema_collection.h"                 // schema collection wrappers
#include "base/xml/xsl_template.h"                      // XSLT template and processor wrappers

// XML load and save helpers.
#include "base/xml/qor_xml_hlp.h"  // XML documents in the local file store
#include "base/xml/ss_xml_doc.h"   // the newest DOM document, attribute readers
