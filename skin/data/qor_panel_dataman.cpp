/*
 * Turns named request templates into feed requests and remembers which request each task has in
 * flight. AddTask stores a template under its upper-cased name; Request cancels what the chosen
 * tasks had running, fills their templates and sends them with a task id, by which Search finds
 * the task again. A request_id of 0 or more marks a request in flight, and Cancel, Search and
 * GetReceivedTimes go by it. An empty name means every task to Request and Cancel, but no task to
 * GetReceivedTimes.
 */
#include "skin/data/qor_panel_dataman.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/log/qor_log.h"
#include "base/text/request_value.h"
#include "core/client/feed_hub.h"
#include "core/object/qor_object.h"
#include "platform/text/dbcs.h"
#include "skin/controls/qor_panel.h"

namespace qor_skin {

namespace {

std::string Upper(const mfc::CString& name) { return qor_platform::GbkToUpper(name.str()); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The value of the first "response_times" pair, else 1. "&" and "=" are
// never trail bytes of GBK, so the text is split byte by byte.
int ExpectedAnswers(const std::string& request) {
  size_t start = 0;
  while (start <= request.size()) {
    size_t end = request.find('&', start);
    if (end == std::string::npos) end = request.size();
    const std::string_view piece(request.data() + start, end - start);
    // In "a=1&response_times= 3" the second piece splits at its first "=" and gives 3. A piece
    // without "=" is skipped, and atoi makes 0 of a value that does not start with a number.
    const size_t eq = piece.find('=');
    if (eq != std::string_view::npos &&
        qor_platform::GbkEqualNoCase(Trim(piece.substr(0, eq)), "response_times"))
      return std::atoi(std::string(Trim(piece.substr(eq + 1))).c_str());
    start = end + 1;
  }
  return 1;
}

// The template with every placeholder replaced in one pass, so that no
// replaced text is read again as a placeholder.
std::string Fill(const std::string& request, const std::string& obj, const std::string& shortobj,
                 const std::string& where) {
  struct Placeholder {
    std::string_view name;
    const std::string* value;
  };
  const Placeholder placeholders[] = {{"{obj}", &obj}, {"{shortobj}", &shortobj}, {"{where}", &where}};
  std::string out;
  size_t i = 0;
  while (i < request.size()) {
    bool replaced = false;
    for (const Placeholder& p : placeholders)
      if (request.compare(i, p.name.size(), p.name) == 0) {
        out += *p.value;
        i += p.name.size();
        replaced = true;
        break;
      }
    if (replaced) continue;
    // "{" is 0x7B, which can also be the second byte of a GBK character. Copying whole characters
    // keeps the comparison above at character boundaries.
    const size_t n = qor_platform::GbkCharSize(request, i);
    out.append(request, i, n);
    i += n;
  }
  return out;
}

}  // namespace

QorPanelDataman::QorPanelDataman(QorPanel* owner) : owner_(owner) {}

QorPanelDataman::~QorPanelDataman() { Cancel(""); }

void QorPanelDataman::AddTask(mfc::CString name, mfc::CString request) {
  // The counter starts at -1, so the first unnamed task is "Unnamed0".
  if (name.IsEmpty()) name.Format("Unnamed%d", ++unnamed_);
  // The old request is cancelled before the entry is overwritten, because its request_id is lost
  // with it.
  Cancel(name);
  Task task;
  task.request = request;
  task.expected = ExpectedAnswers(request.str());
  tasks_[Upper(name)] = task;
}

void QorPanelDataman::Request(mfc::CString obj, mfc::CString where) { Request("", obj, where); }

void QorPanelDataman::Request(mfc::CString name, mfc::CString obj, mfc::CString where) {
  IQorObject* object = nullptr;
  if (owner_) {
    QorPanel* top = owner_->GetTopPanel();
    IQorPlugin* plugin = top ? top->GetPlugin() : nullptr;
    void* out = nullptr;
    if (plugin && plugin->QueryInterface(IID_IQorObject, &out) >= 0 && out) {
      object = static_cast<IQorObject*>(out);
      object->Release();  // the view outlives the call
    }
  }
  // This comes before the checks below, so a refused code or a missing client still leaves the
  // chosen tasks with nothing in flight.
  Cancel(name);
  const std::string wanted = Upper(name);
  const std::string& code = obj.str();
  const size_t dot = qor_platform::GbkFindLast(code, '.');
  // "600000.SH" gives "600000"; a code without a dot is used whole.
  const std::string shortobj = dot == std::string::npos ? code : code.substr(0, dot);
  const bool safe = qor_base::IsSafeRequestValue(code);
  for (auto& [task_name, task] : tasks_) {
    if (!wanted.empty() && task_name != wanted) continue;
    qor_core::FeedHubHlp* client = qor_core::FeedHubHlp::GetInstance();
    if (!client || !object) continue;
    if (!safe) {
      qor_base::QorLog::GetInstance()->OutputA(qor_base::QorLog::kWarning,
                                               "面板数据：任务%s的代码含请求分隔符或控制字符，不发送",
                                               task_name.c_str());
      continue;
    }
    const std::string text = Fill(task.request.str(), code, shortobj, where.str());
    task.task_id = NextTask();
    // A negative result leaves the task not in flight, although its task_id is already set.
    task.request_id = client->asyncRequestData(
        object, text.c_str(), nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(task.task_id)));
  }
}

void QorPanelDataman::Cancel(mfc::CString name) {
  const std::string wanted = Upper(name);
  for (auto& [task_name, task] : tasks_) {
    if ((!wanted.empty() && task_name != wanted) || task.request_id < 0) continue;
    if (qor_core::FeedHubHlp* client = qor_core::FeedHubHlp::GetInstance())
      client->CancelReq(task.request_id);
    // The task is reset even when there is no client to tell.
    task.task_id = 0;
    task.request_id = -1;
  }
}

// The id alone is not enough: idle tasks have task_id 0 and a refused one keeps its new id, so
// request_id is checked too.
std::pair<mfc::CString, int> QorPanelDataman::Search(int task_id) {
  for (const auto& [task_name, task] : tasks_)
    if (task.task_id == task_id && task.request_id >= 0) return {mfc::CString(task_name), task.expected};
  return {mfc::CString(), 0};
}

int QorPanelDataman::GetReceivedTimes(mfc::CString name, bool count) {
  const std::string wanted = Upper(name);
  if (wanted.empty()) return -1;
  auto it = tasks_.find(wanted);
  if (it == tasks_.end() || it->second.request_id < 0) return -1;
  const int before = it->second.received;
  if (count) ++it->second.received;
  return before;
}

void QorPanelDataman::SetTaskRange(int lowest, int bound) {
  lowest_ = lowest;
  bound_ = bound;
}

int QorPanelDataman::NextTask() {
  // With the default range last_ goes from -1 to 0, is lifted to 1000000, and is 1000001 on the
  // next call. The lower limit is applied last and wins if the range is empty.
  last_ = last_ + 1;
  if (last_ >= bound_ - 1) last_ = bound_ - 1;
  if (last_ <= lowest_) last_ = lowest_;
  return last_;
}

}  // namespace qor_skin
