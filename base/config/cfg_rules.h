// Configuration rules: for one market object, the first rule of a rule file
// whose conditions hold, with its identifier and actions. Views use it to
// pick per-object settings, for instance the item configuration of a stock
// (action type "itemconfig") for the condition text "obj=SH600000".
//
// Rules live under one rule folder: "rule_targets.xml" says, per target, how
// an object's data is fetched ("targets" > "target" with "name", "service"
// and "where_field", field names separated by ";"), and each category has a
// folder of rule files ("rules" with a default "target" > "rule" with "id"
// and "target" > "conditions" > "condition" texts, "actions" > "action"
// with "type" and a text). A condition text is a name, one of "<", "<=",
// "=", ">", ">=" and a value ("close>=10.5"); a query's condition text holds
// several separated by ";".
//
// A rule condition compares a name's value: "=" matches the text value (the
// query's own "=" condition of that name, else a text cell of the object's
// data) with the condition's value as a regular expression (ECMAScript, full
// match; an invalid expression fails the condition), or, without a text,
// tests that the name's numeric range begins or ends at the value; the other
// operators compare the range (narrowed by the query's numeric conditions of
// that name, else the object's number) with the value. The object's data is
// fetched at most once per query and target through the data callback: a
// one-row table (base/table/table.h) whose handle the engine takes over.
//
// Results: 0 success; -1 a null argument or an unknown category (and, for
// GetCfgRule, a rule file that cannot be loaded, a file name holding a
// separator or "..", or no rule selected); -2 a null argument of
// GetCfgRule or a condition text without a condition that parses; -3
// GetCfgRule before InitCfgRules; -4 no category of that handle. A failed
// GetCfgRule leaves the record untouched.
//
// The engine is one process-wide object without a lock: call it from one
// thread at a time; the callback runs inside GetCfgRule on that thread. A
// parsed rule file stays cached in its category until another file of the
// category is asked for. Nothing is logged.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qor_base_export.h"

namespace qor_base {

// Sends a request text to the data proxy and returns the result table
// (table_t*) or null.
typedef void* (*CfgDataCallback)(const char* request);

struct CfgCategory {
  std::string name;
  std::string path;
};

struct Rule {
  std::string id;
  // (type, text) of every action of the rule, in file order.
  std::vector<std::pair<std::string, std::string>> actions;
};

// "folder=<rule folder>" (pairs "name=value" separated by "&"); resets the
// previous initialisation, categories excepted. -1 for null.
QOR_BASE_API int InitCfgRules(const char* text, CfgDataCallback callback);
// The handle of the category of that name, made on first use (handles count
// up from 0 across the process) with the path rule folder + name + "/"
// and its own callback (null: the default one).
QOR_BASE_API int CreateCfgCategory(const char* name, CfgDataCallback callback);
QOR_BASE_API int DestroyCfgCategory(int handle);
QOR_BASE_API int QueryCfgCategory(int handle, CfgCategory* out);
QOR_BASE_API int QueryCfgCategory(const char* name, CfgCategory* out);
// The first rule of the category's file `file_name` + ".xml" that the
// conditions select: its id, and its actions appended to the record's.
QOR_BASE_API int GetCfgRule(int handle, const char* file_name, const char* conditions, Rule* out);

}  // namespace qor_base
