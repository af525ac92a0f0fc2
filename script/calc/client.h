// The two interfaces through which the calculation centre's engines reach
// their callers: the client that receives one task's notices, and the
// factory of indicators that scripts build or name. Callers derive from
// them (the chart's script clients do), so the slot order below is part of
// the contract and never changes: new operations go into new interfaces.
//
// Texts are GBK (the ANSI code page). The engines call a client on the
// thread that compiles or runs the task (a pool thread for an asynchronous
// task, the caller's thread for a synchronous one, the thread that ends the
// task for its last notices) and rely on no result.
//
// Notices of one task, in order (CalculateCenter states who calls which):
//   CompileBegin, Output..., CompileEnd   framing a compile, when there is one
//   RunBegin, Print... and Output...      while it runs
//   RunEnd(id, ok)                        exactly once, last: ok is false on
//                                         a failure, a failed compile and a
//                                         cancel, also before it started
//   Release()                             exactly once, after RunEnd
// A long-lived task (a formula run) may repeat RunBegin ... RunEnd for each
// of its passes before its last RunEnd. No notice comes while the centre
// holds a lock of its own, so a client may wait for the UI thread (which may
// be calling the centre) inside any notice, RunEnd included.
#pragma once

#include <string>

#include "qor_script_export.h"

namespace qor_value {
class IIndicator;
}

namespace qor_script {

class QOR_SCRIPT_API IClient {
 public:
  // Slot 0. Ends the interface part only; a client is freed by its own
  // Release, never by the centre.
  virtual ~IClient();
  // Slot 1: the centre is done with the client for this task.
  virtual void Release() = 0;
  // Slot 2: a message of the task; line and column are -1 when it has none
  // (the first script language's numbered messages).
  virtual void Output(unsigned id, const char* text, int line, int column) = 0;
  // Slot 3: a compile begins; source is the file's path for a file compile,
  // the module name or null for a text.
  virtual void CompileBegin(unsigned id, const char* source) = 0;
  // Slot 4.
  virtual void CompileEnd(unsigned id, bool ok) = 0;
  // Slot 5: text the script prints; may be null (taken as empty).
  virtual void Print(unsigned id, const char* text) = 0;
  // Slot 6.
  virtual void RunBegin(unsigned id) = 0;
  // Slot 7.
  virtual void RunEnd(unsigned id, bool ok) = 0;
};

// What scripts use to build an indicator from formula text or to find one by
// name. The factory is the one given to CalculateCenter::Init (may be null:
// engines then treat every request as failed, without calling through null).
// Both may be called from any pool thread at once.
class QOR_SCRIPT_API IIndicatorFactory {
 public:
  // Slot 0.
  virtual ~IIndicatorFactory();
  // Slot 1: a new indicator, owned by the caller (freed with
  // IIndicator::Release), or null with a GBK reason in error. The
  // first script language passes an empty name.
  virtual qor_value::IIndicator* CreateIndicator(const char* name, const char* formulaText,
                                                 std::string& error) = 0;
  // Slot 2: an indicator known by that name, owned by the factory and alive
  // as long as the factory; null when none.
  virtual qor_value::IIndicator* FindIndicator(const char* name) = 0;
};

// The process-wide default client, given to every task whose caller gives
// none: Release does nothing, Output and Print go to the module log
// ("script"), the other notices are ignored. It lives until the process ends
// and may be used from any thread.
QOR_SCRIPT_API IClient* DefaultClient();
// The same object as a factory: both slots return null (error left empty).
QOR_SCRIPT_API IIndicatorFactory* DefaultFactory();

}  // namespace qor_script
