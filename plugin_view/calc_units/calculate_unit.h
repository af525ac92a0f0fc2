// The per-bar calculation unit: one indicator output line that a chart's
// data manager computes from requests it sends on the unit's behalf. A unit
// is named by the calc name an indicator lists; its output description and
// its request texts come from the "UserNameOutput" catalogue record of that
// name, its calculation record from "IndiceOutput".
//
// Unit classes enter the process-wide registry at load (RegisterUnitClass
// from a static initialiser in the class's own file); CreateCalculateUnit
// makes the first registered class of a name. The registry is filled during
// static initialisation and only read afterwards.
//
// Script runs: a unit that runs a function of the second script language
// keeps a script object (what the script calls back, QorScriptObject) and a
// script client (its notices and its queue of argument sets,
// QorScriptClient). One asynchronous task runs per unit at a time; answers
// that come meanwhile queue their argument sets, and the end of each task
// starts the next (the object's "NotifyCommand"). Started task ids stay in
// taskIds until their task ends, so the destructor cancels what is still
// running. References: the unit holds one client reference (and through it
// the object's creation reference); each task holds one of each, both
// released by the client's Release.
//
// Threads: a unit lives on the UI thread of its chart and takes no locks;
// the script object's methods reach it there through the command scheduler.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/table/table.h"
#include "core/object/qor_object.h"
#include "core/value/value.h"
#include "plugin_view/chart_data/chart_records.h"
#include "plugin_view/chart_data/dataman.h"
#include "plugin_view/chart_data/indice_records.h"
#include "plugin_view/chart_data/series.h"

namespace qor_chart {

class ICalculateUnit;
class QorDataSource;
class QorScriptClient;
class QorScriptObject;

// What a data manager tells a unit about the chart before handing it data;
// the pointers are borrowed from the data source for one call.
struct UnitContext {
  int period = 0;                         // 0: the time-sharing trend
  const QorIndiceData* series = nullptr;  // the main security's
  const ObjectInfo* objectInfo = nullptr;
  int dayPoints = 0;                // GetSessionMinutes of objectInfo
  int preOpenMinutes = 0;           // in the trend only
  std::vector<DayStart> dayStarts;  // in the trend only
  CalcOutput calcOutput;            // the library's record of the unit's name
};

using UnitCreator = ICalculateUnit* (*)();

class ICalculateUnit {
 public:
  // Argument sets that may wait for a run: each holds a copy of a whole
  // answer, so rows past the bound queue nothing (one log line per answer).
  static constexpr size_t kMaxQueuedRuns = 64;

  ICalculateUnit();
  // Cancels the tasks still running, cuts the script object off from this
  // unit and drops the unit's client reference.
  virtual ~ICalculateUnit();
  ICalculateUnit(const ICalculateUnit&) = delete;
  ICalculateUnit& operator=(const ICalculateUnit&) = delete;

  // Appends GetName's result with the creator to the registry; 0.
  virtual int Register(UnitCreator create);
  virtual void Init() = 0;
  virtual std::string GetName() const { return output.calcName; }
  // The "name=", "color=", "type=" and "attrib=" values of the user
  // output's indiExp; nothing without a user output.
  virtual void ParseOutputs();
  // Whether the unit sees an answer at all (the base: every one).
  virtual bool AcceptsRequest(const PendingRequest& request);
  // An answer of one of the unit's requests (its tag is today's or the
  // history's text): script rows queue a script run (with calcType 1, up
  // to kMaxQueuedRuns), other rows go to OnRecords; then Compute. A tag that is neither changes nothing.
  // The table stays the caller's.
  virtual void OnData(const UnitContext& context, const PendingRequest& request, table_t* table);
  virtual void Compute(const UnitContext& context) = 0;
  // The user output's texts, unescaped ("&amp;", "&gt;", "&lt;" in that
  // order), as keys and values of todayRequests and historyRequests.
  virtual void BuildRequests();
  virtual void Reserved1(int32_t, int32_t, int32_t) {}
  virtual void Reserved2(int32_t, int32_t, int32_t) {}
  virtual void Reserved3() {}
  // The first "IndiceOutput" record of the name into calcOutput; unchanged
  // when there is none.
  virtual void LoadCalcOutput(const std::string& name);
  virtual void SetCalcOutput(const UnitContext& context);
  // Creates the script object and client when missing.
  virtual void EnsureScriptObjects();
  // Runs entry of the module on the arguments, only with both script
  // objects and calcOutput.calcType 1 (else the arguments are dropped).
  // Synchronous: into scriptResult, then Redraw when it gave a matrix.
  // Asynchronous: queued; started now when no task of this unit runs. A run
  // the centre refuses leaves runningTask at -1, takes its argument set off
  // the queue and undoes its references.
  virtual void RunScript(const std::string& entry, const std::string& module,
                         std::vector<qor_value::Value> args, bool async);
  // Appends one element per row of scriptResult's matrix: column 0 a time,
  // columns 1 to 4 prices; rows need five columns. Clears nothing.
  virtual void FillLine(QorSeries& series);
  // result = one line filled from scriptResult, offset 0; then the chart
  // draws again ("OnInvoke_ReDraw", sent and waited for).
  virtual void Redraw();
  // -1: every recorded task; else the recorded task of that id.
  virtual void Cancel(int id);
  // The records of one security of an answer (the ETF units).
  virtual void OnRecords(const std::string& code, table_t* records, bool firstAnswer, bool history);

  // The first "UserNameOutput" record of the name (exact: calc names are
  // upper-cased on reading) into userOutput, its script path joined to the
  // runtime's "cfg\script\" folder; false, userOutput unchanged, when there
  // is none or the path leaves the script folder.
  bool LoadUserOutput(const std::string& name);
  // Starts the front argument set of the client's queue, when no task runs;
  // sets that the centre refuses are dropped. The script object calls it
  // when a task ended.
  void StartQueuedRun();

  QorIndiceData result;
  IndiceOutput output;
  int kind = 0;  // 303 for every unit that sends requests
  std::map<std::string, std::string> todayRequests;
  std::map<std::string, std::string> historyRequests;
  QorScriptObject* scriptObject = nullptr;
  QorScriptClient* scriptClient = nullptr;
  qor_value::Value scriptResult;
  std::map<int, int> taskIds;  // the started tasks not yet ended
  CalcOutput calcOutput;
  qor_value::Value objectInfoMatrix;
  int runningTask = -1;
  IQorObject* chart = nullptr;  // not owned
  UserOutput userOutput;
};

// The ETF units' marker base.
class IDidCalculateUnit : public ICalculateUnit {};

// Appends a class to the registry; returns 0 (for static initialisers).
int RegisterUnitClass(const std::string& name, UnitCreator create);
// The first class registered under the name (exact), or null. With script,
// a script unit of that name instead of the registered class.
ICalculateUnit* CreateCalculateUnit(const std::string& name, bool script = false);

// The chart's state for a unit of that name.
UnitContext BuildUnitContext(const QorDataSource& source, const std::string& name);
// One row: the code, type, attr, pricedigit, volunit, the session count n
// (at most six), then the n sessions' begins and ends.
qor_value::Value ObjectInfoToMatrix(const ObjectInfo& info);

// Request-text helpers of the unit requests.
// Every "{obj}" replaced by code, then every "{shortobj}" by the code up to
// its first ".".
std::string SubstituteUnitCode(const std::string& text, const std::string& code);
// atoi of the text between "response_times=" and the next "&"; 0 without
// the key or without a following "&".
int ResponseTimes(const std::string& text);

}  // namespace qor_chart
