/*
 * Logs messages and prints through one shared object that is both client and indicator factory;
 * each accessor returns a different base of it.
 */
#include "script/calc/client.h"

#include "script/calc/module_log.h"

namespace qor_script {

IClient::~IClient() = default;
IIndicatorFactory::~IIndicatorFactory() = default;

namespace {

class Default final : public IClient, public IIndicatorFactory {
 public:
  // Stays empty because tasks share this instance; deleting it here would leave the others a
  // dangling pointer.
  void Release() override {}
  void Output(unsigned id, const char* text, int line, int column) override {
    if (line >= 0 || column >= 0) {
      QOR_SCRIPT_LOG(kMessage, "脚本任务%u(行%d, 列%d): %s", id, line, column, text ? text : "");
    } else {
      QOR_SCRIPT_LOG(kMessage, "脚本任务%u: %s", id, text ? text : "");
    }
  }
  void CompileBegin(unsigned, const char*) override {}
  void CompileEnd(unsigned, bool) override {}
  void Print(unsigned id, const char* text) override {
    QOR_SCRIPT_LOG(kMessage, "脚本任务%u输出: %s", id, text ? text : "");
  }
  void RunBegin(unsigned) override {}
  void RunEnd(unsigned, bool) override {}

  qor_value::IIndicator* CreateIndicator(const char*, const char*, std::string&) override {
    return nullptr;
  }
  qor_value::IIndicator* FindIndicator(const char*) override { return nullptr; }
};

// Never destroyed: a pool thread may still end a task while statics go.
Default* Instance() {
  // Initialised once even when several threads make the first call.
  static Default* instance = new Default;
  return instance;
}

}  // namespace

IClient* DefaultClient() { return Instance(); }
IIndicatorFactory* DefaultFactory() { return Instance(); }

}  // namespace qor_script
