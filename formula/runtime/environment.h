// qor_formula::Environment, the run context of one indicator: what to
// calculate (objects, market, period, split, cycle window, parameters, script
// and run type), where the calculation stands (current object, time axis,
// look-back and output positions), what the formula produced (outputs and
// draw records per object) and who waits for its results (tasks with their
// observers, chart objects). Generated code receives it as `void *env`.
//
// Two passes: the registration pass runs while first_run is set (built-ins
// only declare their needs; Output stores nothing); the calculation centre
// then clears first_run and runs calculation passes, each followed by
// DataUpdate, which posts the result table to the chart objects.
//
// Threads: lock_ guards the task list, the chart objects and the whole of
// DataUpdate, so AddObserver, SetTask, AddObj and RemoveTask may come from any
// thread. Everything else is written while the environment is configured or
// by the one thread that runs the formula. AddRef and Release are atomic; the
// last Release destroys the environment on its thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/runtime/critical_section.h"
#include "base/table/table.h"
#include "core/object/object_manager.h"
#include "exprfront/runtime_records.h"
#include "formula/runtime/data_period.h"
#include "formula/runtime/mem_block.h"
#include "formula/runtime/observer.h"
#include "qor_formula_export.h"

class IQorObject;

namespace qor_formula {
class DataGroup;
class SeriesSection;
}

// 1: the script is LuaJIT source run as it is, describing itself through the
// registration entry points; any other value: formula source translated.
enum RUN_TYPE : int32_t { kRunTypeLua = 1, kRunTypeFormula = 2 };

namespace qor_formula {

// The indicator kinds of the script engines; the environment only stores one.
enum INDI_TYPE : int32_t { kIndiTypeDefault = 7 };

class QOR_FORMULA_API Environment {
 public:
  struct OrdinaryObject {
    int32_t position = -1;
    table_t* table = nullptr;  // owned
  };
  struct Task {
    uint32_t id;
    Observer* observer;  // not owned
  };
  using Param = std::pair<std::string, VariantMemBlock*>;

  // Configuration of the run; the calculation centre writes
  // deferred_time_table directly.
  struct Settings {
    ~Settings();
    std::vector<std::string> objects;
    std::string market;
    DataPeriod period = kPeriodDay;
    std::string split;
    RUN_TYPE run_type = kRunTypeFormula;
    INDI_TYPE indi_type = kIndiTypeDefault;
    std::string script_text;
    std::string name;
    std::vector<Param> params;  // blocks owned
    int32_t update_pos = 0;
    std::string cur_indiname;
    bool sync_run = false;
    int32_t cycle_start = -1, cycle_end = -1;
    int32_t data_start = 0, data_count = 0;
    int32_t runtimes = 1;
    bool deferred_time_table = false;
  };

  // A new environment with one reference.
  static Environment* NewInstace();
  void AddRef();
  // The last reference destroys the environment.
  void Release();
  // As Release; the count left (0 when destroyed).
  int32_t ReleaseInstace();

  void SetMarket(const std::string& market) { settings->market = market; }
  const std::string& GetMarket() const { return settings->market; }
  void SetPeriod(DataPeriod period) { settings->period = period; }
  DataPeriod GetPeriod() const { return settings->period; }
  void SetSplit(const std::string& split) { settings->split = split; }
  const std::string& GetSplit() const { return settings->split; }
  void SetScriptText(const std::string& text) { settings->script_text = text; }
  const std::string& GetScriptText() const { return settings->script_text; }
  void SetName(const std::string& name) { settings->name = name; }
  const std::string& GetName() const { return settings->name; }
  void SetIndiType(INDI_TYPE type) { settings->indi_type = type; }
  INDI_TYPE GetIndiType() const { return settings->indi_type; }
  void SetRunType(RUN_TYPE type) { settings->run_type = type; }
  RUN_TYPE GetRunType() const { return settings->run_type; }
  void SetRuntimes(int32_t times) { settings->runtimes = times; }
  int32_t GetRuntimes() const { return settings->runtimes; }
  void SetUpdatePos(int32_t pos) { settings->update_pos = pos; }
  int32_t GetUpdatePos() const { return settings->update_pos; }
  void SetDataAmount(int32_t start, int32_t count) {
    settings->data_start = start;
    settings->data_count = count;
  }
  int32_t GetStart() const { return settings->data_start; }
  int32_t GetCount() const { return settings->data_count; }
  void SetSyncFlag(bool sync) { settings->sync_run = sync; }
  bool IsSyncRun() const { return settings->sync_run; }
  void SetCurIndiname(const std::string& name) { settings->cur_indiname = name; }
  // Rebuilds the display name: its text before the last "(", then each
  // parameter's value as "%.4g", separated by ",", in parentheses.
  void SetCurIndiname();
  const std::string& GetCurIndiname() const { return settings->cur_indiname; }
  void ShowAuction(bool show) { show_auction_ = show; }
  bool IsShowAuction() const { return show_auction_; }

  // Objects and the cursor. Codes are cut before their last ".".
  void SetObjects(const std::vector<std::string>& objects);
  const std::vector<std::string>& GetObjects() const { return settings->objects; }
  const std::string& GetObj() const { return current_object_; }
  bool NextObject();
  void ResetCurrentObject();
  // The series section of generated code (series_section_internal.h).
  SeriesSection& GetSeriesSection() { return *series_section_; }
  bool IsMarket() const { return current_object_ == settings->market; }
  // Under the data center's request lock, as every user of the map; an
  // existing entry keeps its value.
  void AddOrdianry(const std::string& code);
  // Read and changed only under the data center's request lock.
  std::map<std::string, OrdinaryObject>& GetOrdinaryObjects() { return ordinary_objects_; }

  // The environment's own data group, made and destroyed with it.
  DataGroup* GetDataGroup() const { return data_group_; }

  // The cycle window and the time axis (cycle_times).
  // An end more than 28800 s after now is stored open (-1).
  void SetCycle(int32_t start, int32_t end);
  int32_t GetCycleStartTime() const;
  int32_t GetCycleEndTime() const;
  int32_t GetCalcPos() const;
  int32_t GetCalcStartTime() const;
  int32_t GetCycleSize() const { return static_cast<int32_t>(cycle_times.size()); }
  int32_t GetCalcSize() const;
  const std::vector<int32_t>& GetCycleTime() const { return cycle_times; }
  // The i-th time, 0 outside the axis.
  int32_t GetCycleTime(int32_t i) const;
  int32_t GetOutUpPos() const { return calc_offset + out_offset; }
  // keep_larger: dp_offset becomes the larger of itself and n; else n is added.
  void SetDpOffset(int32_t n, bool keep_larger);
  int32_t GetDpOffset() const { return dp_offset; }
  // The minute bars of time t's trading day, on a day without its breaks.
  void SetMinTypeRange(int32_t& start, int32_t& count, int32_t t) const;
  // Refreshes the time axis from the current object's cached bar times
  // (group 4001, "time"): when they outnumber the axis, an open cycle end
  // lets the axis grow to their number, and its last entries, the one that
  // was last included, take the newest times. Fewer or no times change
  // nothing. Takes the data center's cache lock for the read.
  void SetHistTime();

  // Parameters. False (and nothing changed) for high < low, value outside
  // [low, high], fourth <= 0 or a name already present.
  bool SetParam(const std::string& name, float value, float low, float high, float fourth);
  // False for an index beyond the list; no range check.
  bool SetParam(size_t index, float value);
  const std::vector<Param>& GetParams() const { return settings->params; }

  // Tasks and their chart objects.
  void AddObserver(uint32_t id, Observer* observer);
  void SetTask(uint32_t id);
  bool IsFirstTask();
  // The object as registered in the object tree now, or in the registration
  // its caller kept: results are posted to that registration only, so an
  // object that leaves the tree (or another made at its address) gets none.
  void AddObj(uint32_t id, IQorObject* object);
  void AddObj(uint32_t id, const obj_system::Registration& object);
  // 0 no entry had the id, 1 entries remain, 2 the list became empty and id
  // is overwritten with the first task's id.
  int RemoveTask(uint32_t& id);
  std::vector<Task> GetTasks();
  bool IsFirstRun() const { return first_run; }
  // The cancel cell of translated code: its loops look at it (through the
  // entry point Cancelled) and stop the run with "Cancel execute" once it is
  // set. The runner clears it before a run; SetCancelled may come from any
  // thread while the run goes on.
  void SetCancelled(bool cancelled) { cancelled_.store(cancelled ? 1 : 0, std::memory_order_release); }
  bool IsCancelled() const { return cancelled_.load(std::memory_order_acquire) != 0; }
  uint32_t GetRunCost() const { return run_end_tick - run_begin_tick; }

  // Outputs, draws and results (environment_results.cpp).
  // Every configured object without an output list gets a copy of infos.
  void SetOutputInfo(const std::vector<OutputInfo>& infos);
  // For a non-empty map, every configured object without a draw map gets a copy.
  void SetDrawInfo(const std::map<int, _DrawInfo>& draws);
  // Stores a copy of data, without the look-back bars, into the current
  // object's first output of that name; nothing in the registration pass.
  void SetOutput(const std::string& name, const VariantMemBlock* data);
  // SetOutput keeping a reference to data instead of a copy when no
  // look-back bar is to be dropped: for a block nothing writes any more (the
  // outputs of the last series section of a pass).
  void TakeOutput(const std::string& name, VariantMemBlock* data);
  std::map<std::string, std::vector<OutputInfo>*>& GetAllOutputs() { return outputs_; }
  std::map<std::string, std::map<int, _DrawInfo>*>& GetAllDraws() { return draws_; }
  const std::set<const exprfront::APIInfo*>& GetAllDependencyApis() const { return dependency_apis_; }
  void PreSaveOutputinfo(const OutputInfo& info);
  void PreSaveDrawInfo(int drawkey, const _DrawInfo& info);
  void PreSaveApis(std::vector<std::string> names);
  // The result table "ScriptIndi", the caller's; null when memory runs out.
  table_t* FormulaOutputsToTable();
  // Posts the result table to every chart object; the arguments are unused.
  void DataUpdate(int pos, bool flag);

  // Has no effect.
  void ReportError(const char* text, int code, ...);

  // Written directly by the calculation centre.
  std::vector<int32_t> cycle_times;
  int32_t out_offset = 0;
  int32_t calc_base = 0;
  int32_t calc_offset = 0;
  int32_t dp_offset = 0;
  int32_t lookback_start_time = 0;
  bool first_run = true;
  uint32_t run_begin_tick = 0;
  uint32_t run_end_tick = 0;
  Settings* const settings;  // owned

 protected:
  using ReportErrorCallback = void (*)(void* context, const char* text);
  void SetReportErrorCallback(ReportErrorCallback callback, void* context) {
    report_error_callback_ = callback;
    report_error_context_ = context;
  }
  table_t* FormulaResultToTable(std::vector<OutputInfo>* infos);
  table_t* FormulaDrawToTable(std::map<int, _DrawInfo>* draws);

 private:
  Environment();
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;
  std::vector<OutputInfo>* CurrentOutputs();
  // Releases the result table posted earlier to task id and not taken.
  void DropUntaken(uint32_t id);

  DataGroup* const data_group_;  // owned
  SeriesSection* const series_section_;  // owned
  std::map<std::string, OrdinaryObject> ordinary_objects_;
  int32_t ref_count_ = 1;
  ReportErrorCallback report_error_callback_ = nullptr;
  void* report_error_context_ = nullptr;
  std::vector<Task> tasks_;
  qor_base::CriticalSection lock_;
  std::map<uint32_t, obj_system::Registration> notify_objects_;
  std::map<uint32_t, uint32_t> posted_tables_;  // task id to the table id last posted
  std::string current_object_;
  int32_t current_index_ = -1;
  bool show_auction_ = false;
  std::map<std::string, std::vector<OutputInfo>*> outputs_;
  std::map<std::string, std::map<int, _DrawInfo>*> draws_;
  std::set<const exprfront::APIInfo*> dependency_apis_;
  uint32_t first_task_id_ = 0;
  std::atomic<int32_t> cancelled_{0};
};

}  // namespace qor_formula
