// The centre's start and stop, its task table and queue.
#include "script/calc/calculate_center.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/pool/thread_pool.h"
#include "platform/debug/check.h"
#include "platform/win/event.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "script/calc/calculate_center_internal.h"
#include "script/calc/center_steps_internal.h"
#include "script/calc/module_log.h"

namespace qor_calculate {

namespace {

// Runs each task under an id, on a pool thread or on the caller's own, and tells its client once
// when it ends. RunAsync stores a record, queues its id and posts a pool item; RunNext takes the
// oldest queued id and runs the task, and Settle then parks it, queues it again or hands it to
// End. Wake and Cancel send a parked task back through the queue. One mutex guards the phase, the
// records and the queue, and is released before tasks run or clients are called. Tasks are
// accepted only between Init and UnInit.
constexpr win::DWORD kStopSliceMs = 500;
// Counts only slices that time out, so UnInit gives up after 30 * 500 ms = 15 seconds of such
// waits; wake-ups by an ending task are not counted.
constexpr int kStopSlices = 30;

}  // namespace

// Owns its task from acceptance until Settle or UnInit takes it out. An asynchronous task goes
// from queued to running, then perhaps to waiting and back to queued. A synchronous one starts as
// running and does not enter the queue.
struct CalculateCenter::Record {
  enum Stage { kQueued, kRunning, kWaiting };
  std::unique_ptr<Task> task;
  Stage stage = kQueued;
  bool sync = false;
  bool cancelled = false;   // by Cancel or UnInit; the task's flag follows
  bool wake_again = false;  // Wake during a pass: queue one more
  // Is 0 unless the task is running; UnInit uses it to leave out a task that runs on its own
  // thread.
  win::DWORD thread = 0;    // running on
};

struct CalculateCenter::State {
  enum Phase { kStopped, kStarting, kRunning, kStopping };

  std::mutex mutex;
  Phase phase = kStopped;  // under mutex
  // Atomic because GetFactory reads it without the mutex.
  std::atomic<qor_script::IIndicatorFactory*> factory{nullptr};
  std::unordered_map<unsigned, Record> live;  // under mutex
  std::deque<unsigned> queue;                 // ids of queued records, oldest first; under mutex
  unsigned last_id = 0;                       // under mutex
  std::vector<CenterStep> started;            // Init's and UnInit's thread
  // Tasks taken out of live whose last notices are under way; UnInit waits
  // for them too.
  std::atomic<int> ending{0};
  std::atomic<bool> stopping{false};  // UnInit waits: End wakes it
  win::Event ended{false, false};
  IRCodeCache cache;
  std::atomic<win::Event*> gate{nullptr};  // tests: pool items wait on it
};

CalculateCenter::CalculateCenter() : state_(std::make_unique<State>()) {}
CalculateCenter::~CalculateCenter() = default;

CalculateCenter* CalculateCenter::GetInstance() {
  // Allocated once and not deleted, so a pool thread still finishing at exit finds its state.
  static CalculateCenter* const instance = new CalculateCenter;
  return instance;
}

bool CalculateCenter::Init(qor_script::IIndicatorFactory* factory) {
  bool busy = false;
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    // A second Init only replaces the factory. Tasks already accepted keep the one copied into
    // them.
    if (state_->phase == State::kRunning) {
      state_->factory = factory;
      return true;
    }
    busy = state_->phase != State::kStopped;
    // Claiming the phase under the lock lets the steps run without it: another Init meanwhile sees
    // a start under way and fails, and tasks are still refused.
    if (!busy) state_->phase = State::kStarting;
  }
  if (busy) {
    QOR_SCRIPT_LOG(kError, "计算中心：启动或停止中，不能再次启动");
    return false;
  }
  qor_core::ThreadPool::GetInstance()->Init();
  std::vector<CenterStep> started;
  for (const CenterStep& step : CenterSteps()) {
    if (step.start()) {
      started.push_back(step);
      continue;
    }
    QOR_SCRIPT_LOG(kError, "计算中心：启动步骤 %s 失败", step.name.c_str());
    // Undoes only what succeeded, newest first: if the third step fails, the second stops, then
    // the first, and the third's own stop is not called. The phase returns to kStopped after that,
    // so no new Init can overlap the undoing.
    for (auto it = started.rbegin(); it != started.rend(); ++it)
      if (it->stop) it->stop();
    std::lock_guard<std::mutex> hold(state_->mutex);
    state_->phase = State::kStopped;
    return false;
  }
  // Stored before the phase becomes kRunning, because from then on an UnInit on another thread may
  // take the list.
  state_->started = std::move(started);
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    state_->factory = factory;
    state_->phase = State::kRunning;
  }
  QOR_SCRIPT_LOG(kMessage, "计算中心：已启动");
  return true;
}

void CalculateCenter::UnInit() {
  std::vector<std::shared_ptr<CancelFlag>> flags;
  std::vector<std::pair<unsigned, std::unique_ptr<Task>>> unrun;
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    // Only one caller does the stopping; a second one returns at once without waiting for it.
    if (state_->phase != State::kRunning) return;
    state_->phase = State::kStopping;
    state_->stopping = true;
    for (auto it = state_->live.begin(); it != state_->live.end();) {
      Record& record = it->second;
      record.cancelled = true;
      // Holds a share of the flag, since the task may be destroyed before the flag is raised
      // outside the lock.
      flags.push_back(record.task->cancel_);
      // A running task stays in the table: its thread still uses it, and Settle will end it.
      // Queued and waiting ones are taken out here and ended by this thread.
      if (record.stage == Record::kRunning) {
        ++it;
        continue;
      }
      unrun.emplace_back(it->first, std::move(record.task));
      ++state_->ending;
      it = state_->live.erase(it);
    }
    // Pool items already posted will find nothing to take and return.
    state_->queue.clear();
  }
  for (const auto& flag : flags) flag->Cancel();
  // Oldest first, as they would have run.
  std::sort(unrun.begin(), unrun.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [id, task] : unrun) End(id, std::move(task), false);

  // A task running on this thread (UnInit called from inside it) cannot end
  // while we wait here.
  const win::DWORD self = win::GetCurrentThreadId();
  // Counts tasks whose notices are still under way plus running ones on other threads. Settle
  // moves a task from one group to the other under this same lock, so none is missed in between.
  auto others = [this, self] {
    std::lock_guard<std::mutex> hold(state_->mutex);
    return state_->ending.load() +
           std::count_if(state_->live.begin(), state_->live.end(),
                         [self](const auto& entry) { return entry.second.thread != self; });
  };
  win::Event* const events[] = {&state_->ended};
  int slices = 0;
  long left = 0;
  // Counts again after every wake-up, because one signal may stand for several endings. Pumping
  // messages lets a task finish that needs this thread to answer one.
  while ((left = others()) > 0 && slices < kStopSlices) {
    if (qor_platform::WaitPumpingMessages(1, events, kStopSliceMs) == win::WAIT_TIMEOUT) ++slices;
  }
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    state_->phase = State::kStopped;
    state_->stopping = false;
    state_->factory = nullptr;
  }
  state_->cache.Clear();
  std::vector<CenterStep> started = std::move(state_->started);
  state_->started.clear();
  // The stop steps are skipped because tasks still running may be using what the steps started.
  if (left > 0) {
    QOR_SCRIPT_LOG(kError, "计算中心：停止时仍有%ld个任务未结束，未执行停止步骤", left);
    return;
  }
  for (auto it = started.rbegin(); it != started.rend(); ++it)
    if (it->stop) it->stop();
  QOR_SCRIPT_LOG(kMessage, "计算中心：已停止");
}

bool CalculateCenter::IsRunning() const {
  std::lock_guard<std::mutex> hold(state_->mutex);
  return state_->phase == State::kRunning;
}

qor_script::IIndicatorFactory* CalculateCenter::GetFactory() const { return state_->factory.load(); }

IRCodeCache* CalculateCenter::GetCodeCache() { return &state_->cache; }

// Call with the mutex held. Ids run from 1 to kMaxTaskId and then start again at 1, passing over
// live ones; 0 is left out because it means refusal.
unsigned CalculateCenter::NextId() {
  do {
    state_->last_id = state_->last_id >= kMaxTaskId ? 1 : state_->last_id + 1;
  } while (state_->live.count(state_->last_id));
  return state_->last_id;
}

// The item carries no id: each one runs whichever task is oldest in the queue when its turn comes.
// The id serves only the log.
bool CalculateCenter::PostItem(unsigned id) {
  if (qor_core::ThreadPool::GetInstance()->RunThread(&CalculateCenter::PoolItem, nullptr)) return true;
  // The pool has stopped: a queued entry waits for UnInit, which ends it.
  QOR_SCRIPT_LOG(kError, "计算中心：线程池不接受任务%u", id);
  return false;
}

// Returns 0 when the task is refused, and the client then gets neither RunEnd nor Release, unlike
// in RunSync.
unsigned CalculateCenter::RunAsync(std::unique_ptr<Task> task, qor_script::IClient* client) {
  if (!task) return 0;
  unsigned id = 0;
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    if (state_->phase == State::kRunning) {
      id = NextId();
      task->id_ = id;
      task->client_ = client ? client : qor_script::DefaultClient();
      task->factory_ = state_->factory.load();
      state_->live[id].task = std::move(task);
      state_->queue.push_back(id);
    }
  }
  if (!id) {
    QOR_SCRIPT_LOG(kWarning, "计算中心：未启动，任务被拒绝");
    return 0;  // the refused task goes with `task`, outside the lock
  }
  // The task may already have run and ended by the time the caller receives this id.
  if (PostItem(id)) return id;
  // Without its pool item the task is taken back, unless an item queued for
  // another task has taken it (or UnInit has ended it): then it is accepted,
  // and the entry left over waits for UnInit.
  std::unique_ptr<Task> refused;
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    auto it = state_->live.find(id);
    auto queued = std::find(state_->queue.begin(), state_->queue.end(), id);
    if (it == state_->live.end() || it->second.stage != Record::kQueued || queued == state_->queue.end())
      return id;
    state_->queue.erase(queued);
    refused = std::move(it->second.task);
    state_->live.erase(it);
  }
  return 0;
}

// Runs on the caller's thread and returns whether the task succeeded. The client gets RunEnd and
// Release in every case; a refusal is reported with id 0.
bool CalculateCenter::RunSync(std::unique_ptr<Task> task, qor_script::IClient* client) {
  qor_script::IClient* const answered = client ? client : qor_script::DefaultClient();
  unsigned id = 0;
  Task* running = nullptr;
  if (task) {
    std::lock_guard<std::mutex> hold(state_->mutex);
    if (state_->phase == State::kRunning) {
      id = NextId();
      task->id_ = id;
      task->client_ = answered;
      task->factory_ = state_->factory.load();
      Record& record = state_->live[id];
      record.sync = true;
      // Marked as running from the start and not queued, so no pool thread can pick it up.
      record.stage = Record::kRunning;
      record.thread = win::GetCurrentThreadId();
      running = task.get();
      record.task = std::move(task);
    }
  }
  if (!running) {
    // The pointer is moved from only on acceptance, so one still set here is a refused task, while
    // a null one was passed in that way.
    if (task) QOR_SCRIPT_LOG(kWarning, "计算中心：未启动，任务被拒绝");
    task.reset();
    answered->RunEnd(0, false);
    answered->Release();
    return false;
  }
  return Settle(id, running->Run());
}

uint32_t CalculateCenter::PoolItem(void*) {
  GetInstance()->RunNext();
  return 0;
}

void CalculateCenter::RunNext() {
  // The gate comes before the queue is read, so tasks held back by it still count as queued.
  if (win::Event* gate = state_->gate.load()) gate->Wait(win::INFINITE);
  unsigned id = 0;
  Task* task = nullptr;
  bool cancelled = false;
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    while (!task && !state_->queue.empty()) {
      id = state_->queue.front();
      state_->queue.pop_front();
      auto it = state_->live.find(id);
      if (it == state_->live.end() || it->second.stage != Record::kQueued) continue;
      // Set under the lock: from here on Cancel, Wake and UnInit leave the record in place, so the
      // raw pointer stays valid until Settle.
      it->second.stage = Record::kRunning;
      it->second.thread = win::GetCurrentThreadId();
      task = it->second.task.get();
      cancelled = it->second.cancelled;
    }
  }
  if (!task) return;  // its entry went with an UnInit
  // A task cancelled before its turn is not run; it goes to Settle as failed, and its client is
  // told so.
  Settle(id, cancelled || task->IsCancelled() ? Task::kFailed : task->Run());
}

bool CalculateCenter::Settle(unsigned id, Task::Result result) {
  std::unique_ptr<Task> task;
  bool ok = false;
  bool wait = false;   // stays, waiting or queued again
  bool again = false;  // queued again
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    auto it = state_->live.find(id);
    // Only Settle removes a running record, so it must still be here.
    QOR_DCHECK(it != state_->live.end() && it->second.stage == Record::kRunning);
    Record& record = it->second;
    const bool cancelled = record.cancelled || record.task->IsCancelled();
    QOR_DCHECK_MSG(!(record.sync && result == Task::kWaiting), "a synchronous task cannot wait");
    // A task may wait only while the centre is running and nobody has cancelled it; otherwise
    // nothing would give it another pass, so it is ended now.
    if (result == Task::kWaiting && !cancelled && !record.sync && state_->phase == State::kRunning) {
      record.thread = 0;
      // A Wake that came during the pass would be lost if the task were parked, so it is queued
      // again at once.
      again = record.wake_again;
      record.wake_again = false;
      record.stage = again ? Record::kQueued : Record::kWaiting;
      if (again) state_->queue.push_back(id);
      wait = true;
    } else {
      // A cancel that arrives during the pass turns success into failure.
      ok = result == Task::kSucceeded && !cancelled;
      task = std::move(record.task);
      // Raised in the same locked step that removes the record, so UnInit cannot see the task as
      // already gone.
      ++state_->ending;
      state_->live.erase(it);
    }
  }
  if (wait) {
    if (again) PostItem(id);
    return false;
  }
  End(id, std::move(task), ok);
  return ok;
}

// The order matters: the client hears of the end while the task still exists, is released after
// the task that holds a pointer to it is destroyed, and the count drops last, because UnInit may
// run the stop steps once it reaches 0.
void CalculateCenter::End(unsigned id, std::unique_ptr<Task> task, bool ok) {
  qor_script::IClient* const client = task->client();
  client->RunEnd(id, ok);
  task.reset();
  client->Release();
  --state_->ending;
  if (state_->stopping) state_->ended.Set();  // UnInit waits for it
}

// True means that a pass is coming, not that this call added one: a queued task gets nothing more,
// and several wakes during one pass give a single further pass. False means the task is unknown,
// ended, synchronous or cancelled, or the centre is not running.
bool CalculateCenter::Wake(unsigned id) {
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    auto it = state_->live.find(id);
    if (it == state_->live.end() || state_->phase != State::kRunning) return false;
    Record& record = it->second;
    if (record.sync || record.cancelled) return false;
    if (record.stage == Record::kRunning) record.wake_again = true;
    if (record.stage != Record::kWaiting) return true;
    record.stage = Record::kQueued;
    state_->queue.push_back(id);
  }
  PostItem(id);
  return true;
}

// Only asks for the end and does not wait for it; the client hears through RunEnd later. Returns
// false when the id is no longer live.
bool CalculateCenter::Cancel(unsigned id) {
  std::shared_ptr<CancelFlag> flag;
  bool post = false;
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    auto it = state_->live.find(id);
    if (it == state_->live.end()) return false;
    Record& record = it->second;
    record.cancelled = true;
    // Copied under the lock, because the record may be gone by the time the flag is raised below.
    flag = record.task->cancel_;
    // A waiting task has no pass to end in: it gets one that ends it.
    if (record.stage == Record::kWaiting) {
      record.stage = Record::kQueued;
      state_->queue.push_back(id);
      post = true;
    }
  }
  flag->Cancel();
  if (post) PostItem(id);
  return true;
}

// Includes tasks already out of the table whose client notices are not finished, so 0 means that
// nothing is under way.
size_t CenterTestAccess::LiveCount() {
  CalculateCenter* center = CalculateCenter::GetInstance();
  std::lock_guard<std::mutex> hold(center->state_->mutex);
  return center->state_->live.size() + static_cast<size_t>(center->state_->ending.load());
}

size_t CenterTestAccess::QueuedCount() {
  CalculateCenter* center = CalculateCenter::GetInstance();
  std::lock_guard<std::mutex> hold(center->state_->mutex);
  return center->state_->queue.size();
}

size_t CenterTestAccess::WaitingCount() {
  CalculateCenter* center = CalculateCenter::GetInstance();
  std::lock_guard<std::mutex> hold(center->state_->mutex);
  return std::count_if(center->state_->live.begin(), center->state_->live.end(),
                       [](const auto& entry) { return entry.second.stage == CalculateCenter::Record::kWaiting; });
}

// The next task gets id + 1 if that is free, which brings the wrap at kMaxTaskId within a test's
// reach.
void CenterTestAccess::SetLastId(unsigned id) {
  CalculateCenter* center = CalculateCenter::GetInstance();
  std::lock_guard<std::mutex> hold(center->state_->mutex);
  center->state_->last_id = id;
}

// Null removes the gate for later items only; those already waiting still use the old event, which
// must outlive them.
void CenterTestAccess::SetDispatchGate(win::Event* gate) {
  CalculateCenter::GetInstance()->state_->gate = gate;
}

}  // namespace qor_calculate
