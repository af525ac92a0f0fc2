// QorPanelDataman: the named market-data requests ("tasks") of one top
// panel. A task is a request template with the placeholders "{obj}" (the
// object code), "{shortobj}" (the code up to its last ".") and "{where}"
// (the condition); asking for a task fills them and sends the request
// through qor_core's data-proxy client on behalf of the panel's view, whose
// data operations then get the answers with the task id as the user value.
// The manager keeps, per task, the request in flight, the answers expected
// (the template's "response_times") and the answers counted.
//
// Names are upper-cased (GBK-aware) and ordered byte for byte. Task ids
// run from the lowest id up, one per request sent, for all tasks together,
// and stop at bound - 1. An object code holding a character of the request
// grammar ("&", "=", ";", "<", ">", "?") or a control byte is refused: the
// task sends nothing, as for a refused request, and the log says so. Codes
// and comma-separated lists of codes pass; the condition is the caller's.
//
// Without an owner, a view, its IQorObject or the client nothing is sent:
// the task then has no request in flight. UI thread only; no locks.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "platform/mfc/string.h"
#include "qor_skin_export.h"

namespace qor_skin {

class QorPanel;

class QOR_SKIN_API QorPanelDataman {
 public:
  // The owner is not owned; null for the manager of trees without a view.
  explicit QorPanelDataman(QorPanel* owner);
  // Cancels every request in flight.
  virtual ~QorPanelDataman();
  QorPanelDataman(const QorPanelDataman&) = delete;
  QorPanelDataman& operator=(const QorPanelDataman&) = delete;

  // Defines or redefines a task (an empty name becomes "Unnamed<n>").
  void AddTask(mfc::CString name, mfc::CString request);
  // Sends the named task, or every task for an empty name, after cancelling
  // what it had in flight.
  void Request(mfc::CString name, mfc::CString obj, mfc::CString where);
  void Request(mfc::CString obj, mfc::CString where);
  void Cancel(mfc::CString name);
  // The task whose request in flight has that task id: its name and the
  // answers it expects; ("", 0) for none.
  std::pair<mfc::CString, int> Search(int task_id);
  // The answers counted so far for the task in flight, one more counted when
  // `count`; -1 for no such task in flight.
  int GetReceivedTimes(mfc::CString name, bool count);
  void SetTaskRange(int lowest, int bound);
  // Advances and returns the next task id.
  int NextTask();

 private:
  struct Task {
    mfc::CString request;
    int task_id = 0;
    int request_id = -1;
    int expected = 1;
    int received = 0;
  };

  QorPanel* owner_;
  std::map<std::string, Task> tasks_;
  int lowest_ = 1000000;
  int bound_ = 2000000;
  int last_ = -1;
  int unnamed_ = -1;
};

}  // namespace qor_skin
