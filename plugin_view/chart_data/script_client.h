// The client of one formula run of a chart (ScriptClient), the observer it
// carries (ScriptObserver), and StartFormulaRun, which makes the pair,
// describes the run and hands it to the calculation centre.
//
// Lifetime: a ScriptClient is made per run. When the centre accepts the run
// it owns the client from then on: it releases the run's environment (which
// holds the observer) and then calls Release once, which frees the client.
// When no environment is made or the centre refuses the run, StartFormulaRun
// frees the client itself. The manager keeps no reference to a client.
//
// Threads: the centre calls the client's notices and Release on its pool
// threads; all notices but Release do nothing. The client reaches its manager
// only through a FormulaTarget, which answers the manager on the manager's
// own thread while the manager lives, and null everywhere else.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formula/runtime/data_period.h"
#include "formula/runtime/observer.h"
#include "platform/win/types.h"
#include "script/calc/environment_info.h"
#include "script/calc/quiet_client.h"

class IQorObject;

namespace qor_formula {
class Environment;
}

namespace qor_chart {

class QorFormulaDataman;

// The way from a manager's runs back to the manager, shared by the manager
// and its clients. Made on the manager's thread; Clear (in the manager's
// destructor) cuts it.
class FormulaTarget {
 public:
  explicit FormulaTarget(QorFormulaDataman* manager);
  FormulaTarget(const FormulaTarget&) = delete;
  FormulaTarget& operator=(const FormulaTarget&) = delete;

  // The manager, on the manager's thread until Clear; null otherwise.
  QorFormulaDataman* Get() const;
  void Clear() { manager_.store(nullptr); }

 private:
  std::atomic<QorFormulaDataman*> manager_;
  const win::DWORD thread_;
};

// Forwards the environment's current result to the manager. The centre
// stores it in the environment and never calls it; a Notify from another
// thread than the manager's, or after the manager has gone, does nothing.
class ScriptObserver : public qor_formula::Observer {
 public:
  void Notify(int position) override;

  qor_formula::Environment* environment = nullptr;  // not owned; null when none was made
  uint32_t taskId = 0;                              // read from the environment's tasks by Notify
  std::shared_ptr<FormulaTarget> target;
};

class ScriptClient : public qor_script::QuietClient {
 public:
  explicit ScriptClient(std::shared_ptr<FormulaTarget> manager);
  // Frees the description's parameter blocks.
  ~ScriptClient() override;
  ScriptClient(const ScriptClient&) = delete;
  ScriptClient& operator=(const ScriptClient&) = delete;

  // Frees the client: the centre is done with it.
  void Release() override;

  void AddObject(const std::string& code);
  // Names the run, passes the values in order up to the first outside
  // [-1, 100], asks the centre for an environment and starts the run with
  // receiver as the receiver of its results. The task id, 0 when nothing was
  // started (the client is then still its caller's).
  uint32_t Start(const std::string& name, const std::vector<float>& values, IQorObject* receiver);

  ScriptObserver observer;
  qor_calculate::EnvironmentInfo info;
  std::shared_ptr<FormulaTarget> manager;
};

// A run of the indicator over the code's bars of that period from startTime,
// with the chart's split option; results go to receiver. The task id, 0 when
// nothing was started (the client is then freed here).
uint32_t StartFormulaRun(const std::string& code, std::shared_ptr<FormulaTarget> manager,
                         IQorObject* receiver, const std::string& name, DataPeriod period,
                         const std::vector<float>& values, int32_t startTime, int32_t split);

}  // namespace qor_chart
