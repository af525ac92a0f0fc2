/*
 * Holds the state of one indicator run and moves it along: a cursor walks the configured objects,
 * and the time axis with its offsets gives the range to calculate. Objects, cycle and parameters
 * are set first; then NextObject steps on until it returns false. The tasks that wait for results
 * sit in a list under lock_, apart from the run state, so they can come and go during a run. The
 * reference count decides when all of it is freed.
 */
#include "formula/runtime/environment.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "formula/runtime/block_pool_internal.h"
#include "formula/runtime/data_center.h"
#include "formula/runtime/data_group.h"
#include "formula/runtime/series_section_internal.h"
#include "platform/win/interlocked.h"

namespace qor_formula {

Environment::Settings::~Settings() {
  for (Param& param : params) DeleteMemBlock(param.second);
}

Environment* Environment::NewInstace() { return new Environment(); }

Environment::Environment()
    : settings(new Settings()), data_group_(new DataGroup()), series_section_(new SeriesSection()) {}

Environment::~Environment() {
  // What a stopped pass left recorded lets go of its blocks first.
  delete series_section_;
  // The group's registrations go first: responses find the environment
  // through them.
  delete data_group_;
  for (auto& entry : outputs_) {
    for (OutputInfo& info : *entry.second) DeleteMemBlock(info.block);
    delete entry.second;
  }
  for (auto& entry : draws_) delete entry.second;
  for (auto& entry : ordinary_objects_) table_destory(entry.second.table);
  delete settings;
  // Its blocks' sizes may not come again on this thread.
  ReleasePooledBlocks();
}

void Environment::AddRef() { win::InterlockedIncrement(&ref_count_); }

void Environment::Release() { ReleaseInstace(); }

int32_t Environment::ReleaseInstace() {
  // The count goes into a local because the object may be gone at the return.
  const int32_t left = win::InterlockedDecrement(&ref_count_);
  if (left == 0) delete this;
  return left;
}

void Environment::SetCurIndiname() {
  std::string& name = settings->cur_indiname;
  // With parameters now 5 and 20, "MA(5,10)" becomes "MA(5,20)"; a name without "(" is kept whole.
  // Four digits are shown, so 12346 reads 1.235e+04.
  const size_t open = name.rfind('(');
  std::string text = open == std::string::npos ? name : name.substr(0, open);
  text += "(";
  for (size_t i = 0; i < settings->params.size(); ++i) {
    // Wide enough for any "%.4g" of a double ("-1.798e+308").
    char value[32];
    std::snprintf(value, sizeof value, "%.4g", GetMemValue(settings->params[i].second, 0));
    if (i) text += ",";
    text += value;
  }
  name = text + ")";
}

void Environment::SetObjects(const std::vector<std::string>& objects) {
  settings->objects.clear();
  for (const std::string& code : objects) {
    const size_t dot = code.rfind('.');
    settings->objects.push_back(dot == std::string::npos ? code : code.substr(0, dot));
  }
  current_object_ = settings->objects.empty() ? std::string() : settings->objects.front();
  // The first object is current already, so outputs registered before any NextObject are filed
  // under it. The index stays before it, so the first NextObject lands on it again.
  current_index_ = -1;
}

bool Environment::NextObject() {
  // A pass over the next object: what a stopped one left recorded goes.
  series_section_->NewPass();
  const int32_t next = current_index_ + 1;
  if (next < 0 || static_cast<size_t>(next) >= settings->objects.size()) return false;
  current_index_ = next;
  current_object_ = settings->objects[static_cast<size_t>(next)];
  return true;
}

void Environment::ResetCurrentObject() {
  series_section_->NewPass();
  current_object_.clear();
  current_index_ = -1;
}

void Environment::AddOrdianry(const std::string& code) {
  qor_base::AutoLock hold(DataCenter::GetInstance()->RequestLock());
  ordinary_objects_.emplace(code, OrdinaryObject());
}

void Environment::SetCycle(int32_t start, int32_t end) {
  settings->cycle_start = start;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  settings->cycle_end = static_cast<int64_t>(end) > now + 28800 ? -1 : end;
}

int32_t Environment::GetCycleStartTime() const {
  // The start of the axis counts only when a start was configured. With cycle_start -1 the answer
  // is -1 in the first run and lookback_start_time later, even if the axis is filled.
  if (settings->cycle_start != -1 && !cycle_times.empty()) return cycle_times.front();
  return first_run ? settings->cycle_start : lookback_start_time;
}

int32_t Environment::GetCycleEndTime() const {
  if (settings->cycle_end == -1) return -1;
  return cycle_times.size() >= 2 ? cycle_times.back() : settings->cycle_end;
}

int32_t Environment::GetCalcPos() const { return std::max<int32_t>(0, calc_base + calc_offset); }

int32_t Environment::GetCalcStartTime() const {
  if (cycle_times.empty()) return settings->cycle_start;
  return GetCycleTime(GetCalcPos());
}

int32_t Environment::GetCalcSize() const {
  if (cycle_times.empty()) return 0;
  // With 100 bars, calc_base 20 and calc_offset 5 the position is 25, which leaves 75 bars.
  return GetCycleSize() - GetCalcPos();
}

int32_t Environment::GetCycleTime(int32_t i) const {
  if (i < 0 || static_cast<size_t>(i) >= cycle_times.size()) return 0;
  return cycle_times[static_cast<size_t>(i)];
}

void Environment::SetDpOffset(int32_t n, bool keep_larger) {
  if (keep_larger) {
    dp_offset = std::max(dp_offset, n);
  } else {
    // Saturates: a need of "the whole history" stays the largest int.
    const int64_t sum = static_cast<int64_t>(dp_offset) + n;
    dp_offset = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(sum, INT32_MIN), INT32_MAX));
  }
}

void Environment::SetHistTime() {
  const _FieldRange range =
      data_group_->GetData(*this, 4001, "time", _FieldData::kNoStart | _FieldData::kNoEnd);
  if (!range.data || !range.data->values) return;
  const size_t times = static_cast<size_t>(std::max(range.count, 0));
  const size_t n = cycle_times.size();
  if (times <= n) return;
  if (settings->cycle_end == -1) cycle_times.resize(times);
  // The bar that was last may have changed too: it is taken again.
  const size_t renewed = std::min(times - n + 1, cycle_times.size());
  for (size_t k = 0; k < renewed; ++k) {
    const double t =
        GetMemValue(range.data->values, range.start + static_cast<int32_t>(times - renewed + k));
    // A slot without a time (none of 32 bits) keeps its entry.
    if (t > -2147483649.0 && t < 2147483648.0)
      cycle_times[cycle_times.size() - renewed + k] = static_cast<int32_t>(t);
  }
}

void Environment::SetMinTypeRange(int32_t& start, int32_t& count, int32_t t) const {
  const time_t when = t;
  struct tm local {};
  localtime_r(&when, &local);
  int32_t s = (local.tm_hour - 8) * 3600 + local.tm_min * 60 + local.tm_sec;
  const int32_t begin = show_auction_ ? 33240 : 34140;
  // Folds s onto a range without the gap from 41400 to 46800: an s inside it counts as 41400, and
  // 46860 becomes 41460, which gives (41460 - 34140) / 60 = 122 bars. An s before begin or from
  // 54000 on counts as the full range, 241 bars, or 256 with the auction shown.
  if (s < begin) {
    s = 48600;
  } else if (s > 41400 && s <= 46800) {
    s = 41400;
  } else if (s > 46800 && s < 54000) {
    s -= 5400;
  } else if (s >= 54000) {
    s = 48600;
  }
  count = (s - begin) / 60;
  // Puts the last bar at 0: 241 bars start at -240.
  start = 1 - count;
}

bool Environment::SetParam(const std::string& name, float value, float low, float high, float fourth) {
  if (high < low || value < low || high < value || fourth <= 0) return false;
  for (const Param& param : settings->params)
    if (param.first == name) return false;
  MemBlock* block = NewMemBlock(4, 0);
  if (!block) return false;
  block->data[0] = value;
  block->data[1] = low;
  block->data[2] = high;
  block->data[3] = fourth;
  settings->params.emplace_back(name, block);
  SetCurIndiname();
  return true;
}

bool Environment::SetParam(size_t index, float value) {
  if (index >= settings->params.size()) return false;
  MemBlock* block = settings->params[index].second;
  // Only slot 0 changes. The limits in slots 1 to 3 stay, and a value outside them is stored all
  // the same.
  if (block->type == kBlockDouble) block->data[0] = value;
  SetCurIndiname();
  return true;
}

void Environment::AddObserver(uint32_t, Observer* observer) {
  qor_base::AutoLock hold(lock_);
  // The id is ignored and the entry waits with id 0. SetTask fills in the newest entry, so it must
  // follow before the next AddObserver.
  tasks_.push_back({0, observer});
}

void Environment::SetTask(uint32_t id) {
  qor_base::AutoLock hold(lock_);
  if (tasks_.empty()) return;
  tasks_.back().id = id;
  if (tasks_.size() == 1) first_task_id_ = id;
}

bool Environment::IsFirstTask() {
  qor_base::AutoLock hold(lock_);
  return tasks_.size() <= 1;
}

void Environment::AddObj(uint32_t id, IQorObject* object) {
  AddObj(id, obj_system::ObjectManager::GetRegistration(object));
}

void Environment::AddObj(uint32_t id, const obj_system::Registration& object) {
  if (!object.object) return;
  qor_base::AutoLock hold(lock_);
  notify_objects_.emplace(id, object);
}

int Environment::RemoveTask(uint32_t& id) {
  qor_base::AutoLock hold(lock_);
  notify_objects_.erase(id);
  // The chart object and an untaken result go even when no task has the id. If tasks 7 and 9 were
  // added in that order, removing 7 returns 1; removing 9 then returns 2 and sets id to 7.
  DropUntaken(id);
  auto it = std::find_if(tasks_.begin(), tasks_.end(), [&](const Task& task) { return task.id == id; });
  if (it == tasks_.end()) return 0;
  tasks_.erase(it);
  if (!tasks_.empty()) return 1;
  id = first_task_id_;
  return 2;
}

std::vector<Environment::Task> Environment::GetTasks() {
  qor_base::AutoLock hold(lock_);
  return tasks_;
}

void Environment::ReportError(const char*, int, ...) {}

}  // namespace qor_formula
