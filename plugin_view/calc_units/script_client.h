// QorScriptClient: the calculation centre's client of one unit's script
// tasks. It keeps the last message or print of its tasks, the queue of
// argument sets waiting for a run (the front one is the running task's), and
// the function and source the queued runs call. When a task ends it sends
// "NotifyCommand" to its script object, which starts the next run on the UI
// thread.
//
// References: the count starts at 1 (the unit's); each started task adds
// one. Release drops one of the script object's references too (the task's,
// or for the unit's the object's creation reference) and frees the client at
// 0. AddRef and Release are atomic.
//
// Threads: the notices come on the centre's pool threads, message is written
// under a lock (two tasks' threads may write it at once); queue, function and
// source belong to the UI thread.
#pragma once

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "core/value/value.h"
#include "script/calc/client.h"

namespace qor_chart {

class QorScriptObject;

class QorScriptClient : public qor_script::IClient {
 public:
  explicit QorScriptClient(QorScriptObject* object);
  QorScriptClient(const QorScriptClient&) = delete;
  QorScriptClient& operator=(const QorScriptClient&) = delete;

  void Release() override;
  void Output(unsigned id, const char* text, int line, int column) override;
  void CompileBegin(unsigned id, const char* source) override;
  void CompileEnd(unsigned id, bool ok) override;
  void Print(unsigned id, const char* text) override;
  void RunBegin(unsigned id) override;
  void RunEnd(unsigned id, bool ok) override;
  virtual int AddRef();

  std::string Message() const;

  QorScriptObject* scriptObject;
  std::list<std::vector<qor_value::Value>> queue;
  std::string function;  // of the queued runs
  std::string source;

 private:
  ~QorScriptClient() override;
  void SetMessage(const char* text);

  mutable std::mutex lock_;  // guards message_
  std::string message_;
  std::atomic<int> refCount_{1};
};

}  // namespace qor_chart
