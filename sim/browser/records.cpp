// The run's records, UTF-8 JSON in the output folder: results.json (whether
// the run was clean, its reports, the plug-in, each embed's entry calls,
// each scripted call's result, each download, each component step) and
// callbacks.json (every script the plug-in had evaluated, with its embed and
// element id, and every call of a page callback object by a component, with
// the variant's text, in order).
#include <memory>
#include <sstream>

#include "platform/file/file.h"
#include "platform/text/code_page.h"
#include "sim/browser/session_internal.h"

namespace sim_browser {
namespace detail {

namespace {

std::string Text(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value) + "\n";
}

bool WriteFile(const std::string& utf8, const std::string& bytes) {
  win::File f;
  win::DWORD done = 0;
  return f.Open(qor_platform::Utf8ToGbk(utf8), win::GENERIC_WRITE, 0, win::CREATE_ALWAYS) &&
         f.Write(bytes.data(), static_cast<win::DWORD>(bytes.size()), &done) && done == bytes.size();
}

}  // namespace

Json::Value Session::Results() const {
  Json::Value results(Json::objectValue);
  std::vector<std::string> reports = Reports();
  results["ok"] = reports.empty();
  results["reports"] = Json::Value(Json::arrayValue);
  for (const std::string& r : reports) results["reports"].append(r);
  results["plugin"] = plugin_log_;
  results["embeds"] = embed_log_;
  results["calls"] = calls_;
  results["downloads"] = Json::Value(Json::arrayValue);
  for (const Json::Value& d : downloads_) results["downloads"].append(d);
  results["components"] = components_log_;
  return results;
}

Json::Value Session::CallbacksJson() const {
  Json::Value callbacks(Json::arrayValue);
  for (const Callback& c : callbacks_) {
    Json::Value entry(Json::objectValue);
    if (c.from_component) {
      entry["callback"] = c.function;
      entry["object"] = c.object;
      entry["args"] = c.args;
      entry["delivered"] = c.delivered;
    } else {
      entry["embed"] = c.embed;
      entry["element"] = c.element;
      entry["script"] = c.script;
    }
    callbacks.append(entry);
  }
  return callbacks;
}

bool Session::WriteRecords() {
  bool ok = WriteFile(out_dir_ + "/callbacks.json", Text(CallbacksJson()));
  // Last, so that a failure to write the callbacks is among its reports.
  if (!ok) Report("cannot write " + out_dir_ + "/callbacks.json");
  if (!WriteFile(out_dir_ + "/results.json", Text(Results()))) return false;
  return ok;
}

}  // namespace detail
}  // namespace sim_browser
