// FormatTable and its asynchronous form on the thread pool.
#include "core/format/format_table.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/config/cfg_rules.h"
#include "core/command/cmd_invoke_proxy.h"
#include "core/format/cell_read_internal.h"
#include "core/format/data_format_internal.h"
#include "core/format/format_job_internal.h"
#include "core/format/table_format_internal.h"
#include "core/object/object_manager.h"
#include "core/pool/thread_pool.h"
#include "platform/win/handle_table.h"

namespace qor_core {
namespace {

struct FormatJob {
  obj_system::Registration object;  // as it was when the job was queued
  int32_t id;
  std::string target;
  std::string condition;
  // Keeps a null condition apart from an empty one, which a std::string cannot do; FormatTable
  // passes the original null on to CTableFormat.
  bool has_condition;
  table_t* source;  // the job's copy, or null
};

// Owns the job from its first line on. It formats the copied source, puts any output in the handle
// table, sends the command and waits for it to return, then gives up its reference and frees the
// copy. A failure is sent too, with its result code and table id 0.
uint32_t RunFormatJob(void* argument) {
  std::unique_ptr<FormatJob> job(static_cast<FormatJob*>(argument));
  table_t* output = nullptr;
  const int result = FormatTable(job->source, job->target.c_str(),
                                 job->has_condition ? job->condition.c_str() : nullptr, &output, nullptr);
  qor_platform::HandleTable& handles = qor_platform::HandleTable::Instance();
  qor_platform::HandleId table_id = 0;
  if (output) {
    // The deleter frees the table with table_destory when the last reference goes, which may be
    // one the receiver took and come after the Release below.
    table_id = handles.Add(qor_platform::HandleKind::kTable, std::shared_ptr<void>(output, [](void* t) {
                             table_destory(static_cast<table_t*>(t));
                           }));
  }
  qor_value::Value id_value(static_cast<int>(job->id)), result_value(result);
  qor_value::Value table_value(static_cast<int>(table_id));
  std::vector<qor_value::Value*> params{&id_value, &result_value, &table_value};
  {
    cmd_system::CmdInvokeProxy proxy(nullptr);
    qor_value::Value answer;
    proxy.SendCommand(job->object, "HandleFormatTableResult", &params, &answer,
                      cmd_system::CmdInvokeProxy::kInfinite);
  }
  if (table_id != 0) handles.Release(table_id, qor_platform::HandleKind::kTable);
  table_destory(job->source);
  return 0;
}

}  // namespace

std::atomic<int32_t>& FormatJobCounter() {
  static std::atomic<int32_t> counter{0};
  return counter;
}

int32_t NextFormatJobId() {
  std::atomic<int32_t>& counter = FormatJobCounter();
  int32_t current = counter.load();
  // A failed exchange reloads current, so the id is worked out anew: if two threads read 7, one
  // takes 8 and the other retries and takes 9.
  for (;;) {
    const int32_t id = current + 1;
    // Back to 0 once past 1000000, after the id is taken.
    if (counter.compare_exchange_weak(current, id > 1000000 ? 0 : id)) return id;
  }
}

int FormatTable(table_t* source, const char* target, const char* condition, table_t** out,
                CFormatContext* context) {
  if (!source || !target || !out) return -1;
  const char* name = table_name(source);
  // For a table named quote and the condition a=1, the text is
  // matchtype=table;tablename=quote;tabletype= followed by the kind name and ;a=1.
  const std::string table_condition =
      std::string("matchtype=table;") + "tablename=" + (name ? name : "") + ";" +
      "tabletype=" + TableKindName(source) + ";" + (condition ? condition : "");
  qor_base::Rule rule;
  if (GetDataFormatRule(target, table_condition.c_str(), &rule) >= 0) return -2;
  CTableFormat run(context, nullptr, target, condition, source);
  const int result = run.Run();
  if (result == 0) *out = run.Take();
  return result;
}

// A null source still gives an id when the job is queued; FormatTable's -1 then arrives with the
// command. A null target becomes an empty text.
int AsyncFormatTable(IQorObject* object, table_t* source, const char* target, const char* condition) {
  auto job = std::make_unique<FormatJob>();
  job->object = obj_system::ObjectManager::GetRegistration(object);
  job->id = NextFormatJobId();
  job->target = target ? target : "";
  job->has_condition = condition != nullptr;
  job->condition = condition ? condition : "";
  job->source = source ? table_clone(source) : nullptr;
  // Read before queueing, as the worker may have finished and freed the job by the time RunThread
  // returns.
  const int32_t id = job->id;
  if (!ThreadPool::GetInstance()->RunThread(&RunFormatJob, job.get())) {
    table_destory(job->source);
    return -1;
  }
  // The worker owns the job now; release() only forgets the pointer and does not touch the object,
  // which may already be gone.
  job.release();
  return id;
}

const char* GetFormattedStr(table_t* table, int row, int col, int n) {
  if (!table || row < 0 || row >= table_rows(table) || col < 0 || col >= table_cols(table))
    return nullptr;
  const int type = table_col_type(table, col);
  if (type == kColString) return table_get_str(table, row, col);
  if (type != kColBinary) return nullptr;
  const char* at = static_cast<const char*>(table_get_binary(table, row, col));
  const int length = table_get_binary_len(table, row, col);
  if (!at || length <= 0) return nullptr;
  const char* end = at + length;
  // Each step moves past one zero. In a 6-byte cell holding ab and cd with their zeros, n = 1
  // moves at to byte 3 and gives cd; n = 2 reaches byte 6, the end, and gives null.
  for (int i = n < 1 ? 0 : n; i > 0; --i) {
    const void* zero = std::memchr(at, 0, static_cast<size_t>(end - at));
    if (!zero) return nullptr;
    at = static_cast<const char*>(zero) + 1;
    if (at >= end) return nullptr;
  }
  // The last text must end inside the cell.
  return std::memchr(at, 0, static_cast<size_t>(end - at)) ? at : nullptr;
}

}  // namespace qor_core
