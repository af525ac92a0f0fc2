// What the second script language's tests share: a client that records its
// notices, a host source over a map, an object that records its calls, and
// a fixture with a scratch script folder, its providers and a cache.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/value/matrix.h"
#include "platform/testing/scratch_folder.h"
#include "script/calc/client.h"
#include "script/calc/rcode_cache.h"
#include "script/v2/engine_internal.h"
#include "script/v2/external_source.h"
#include "script/v2/object_call_internal.h"
#include "script/v2/sources_internal.h"

namespace qor_script_v2_test {

using qor_value::Value;

// Notices as lines: "CompileBegin:<source>", "CompileEnd:1", "RunBegin",
// "Print:<text>"; reports apart as "<text>@<line>,<column>".
class Recorder : public qor_script::IClient {
 public:
  void Release() override {}
  void Output(unsigned, const char* text, int line, int column) override {
    std::lock_guard<std::mutex> hold(mutex_);
    reports_.push_back(std::string(text) + "@" + std::to_string(line) + "," + std::to_string(column));
  }
  void CompileBegin(unsigned, const char* source) override {
    Note("CompileBegin:" + std::string(source ? source : ""));
  }
  void CompileEnd(unsigned, bool ok) override { Note(ok ? "CompileEnd:1" : "CompileEnd:0"); }
  void Print(unsigned, const char* text) override { Note("Print:" + std::string(text ? text : "")); }
  void RunBegin(unsigned) override { Note("RunBegin"); }
  void RunEnd(unsigned, bool) override {}

  std::vector<std::string> Notices() {
    std::lock_guard<std::mutex> hold(mutex_);
    return notices_;
  }
  std::vector<std::string> Reports() {
    std::lock_guard<std::mutex> hold(mutex_);
    return reports_;
  }
  std::vector<std::string> Prints() {
    std::vector<std::string> out;
    for (const std::string& n : Notices())
      if (n.rfind("Print:", 0) == 0) out.push_back(n.substr(6));
    return out;
  }
  int Compiles() {
    int n = 0;
    for (const std::string& s : Notices()) n += s.rfind("CompileBegin", 0) == 0;
    return n;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    notices_.clear();
    reports_.clear();
  }

 private:
  void Note(std::string s) {
    std::lock_guard<std::mutex> hold(mutex_);
    notices_.push_back(std::move(s));
  }
  std::mutex mutex_;
  std::vector<std::string> notices_;
  std::vector<std::string> reports_;
};

// A host source over two maps: names to paths, paths to texts.
class MapSource : public qor_script_v2::IExtenalSource {
 public:
  std::map<std::string, std::string> paths;
  std::map<std::string, std::string> texts;
  int calls = 0;

  const char* GetSource(const char* module_name) override {
    ++calls;
    auto it = texts.find(module_name);
    return it == texts.end() ? nullptr : it->second.c_str();
  }
  bool Resolve(std::string& path, const char* name) override {
    ++calls;
    auto it = paths.find(name);
    if (it == paths.end()) return false;
    path = it->second;
    return true;
  }
};

// The run's object: records each call as "<method>(<args as text>)" and
// answers by a map of results; a method named in refuse fails.
class RecordingObject : public qor_script_v2::IObjectCall {
 public:
  std::vector<std::string> calls;
  std::vector<std::vector<Value>> arguments;
  std::map<std::string, Value> results;
  std::string refuse;

  bool Call(const std::string& method, std::vector<Value>& args, Value* result,
            std::string* reason) override {
    std::string line = method + "(";
    for (size_t i = 0; i < args.size(); ++i) {
      if (i) line += ",";
      line += args[i].IsMatrix() ? "<matrix>" : args[i].IsNull() ? "null" : Value(args[i]).Str();
    }
    calls.push_back(line + ")");
    arguments.push_back(args);
    if (method == refuse) {
      *reason = "拒绝";
      return false;
    }
    auto it = results.find(method);
    if (it != results.end()) *result = it->second;
    return true;
  }
};

class V2Test : public ::testing::Test {
 protected:
  V2Test() : sources_(scratch_.path() + "/script") {}

  qor_script_v2::RunContext Context() {
    qor_script_v2::RunContext c;
    c.client = &client_;
    c.task_id = 7;
    c.object = object_;
    return c;
  }

  // A module file in the script folder; each text gets a file of its own.
  std::string WriteModule(const std::string& text) {
    const std::string name = "m" + std::to_string(++files_) + ".qs";
    scratch_.Write("script/" + name, text);
    return name;
  }

  bool RunText(const std::string& text) {
    return qor_script_v2::Engine(&cache_, sources_).RunModuleText(text, "test", Context());
  }
  // Runs function f of the text with the arguments.
  bool Call(const std::string& text, std::vector<Value> args, Value* result,
            const std::string& function = "f") {
    return qor_script_v2::Engine(&cache_, sources_)
        .RunFunction(WriteModule(text), function, std::move(args), result, Context());
  }

  qor_test::ScratchFolder scratch_{"qor_v2"};
  qor_script_v2::Sources sources_;
  qor_calculate::IRCodeCache cache_;
  Recorder client_;
  qor_script_v2::IObjectCall* object_ = nullptr;
  int files_ = 0;
};

}  // namespace qor_script_v2_test
