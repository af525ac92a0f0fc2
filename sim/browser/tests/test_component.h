// The test component's interface, which its call table (tables/) is written
// from: strings both ways, a variant, the simple kinds, callbacks from a
// worker thread, a forced allocation failure and misbehaviours. Its class id
// is its interface id; its library is libsim_browser_test_component.so.
#pragma once

#include <cstdint>

#include "platform/xpcom/contract_ids.h"
#include "platform/xpcom/page_callback.h"
#include "platform/xpcom/strings.h"
#include "platform/xpcom/supports.h"
#include "platform/xpcom/variant.h"

namespace test_component {

constexpr char kContractId[] = QOR_CONTRACT_ID("sim-test-component;1");
constexpr uint32_t kModuleVersion = 27;

// What Misbehave does.
enum Misbehaviour : int32_t {
  kCallFromWorker = 1,  // calls the callback on a thread of its own
  kNotUtf8 = 2,         // hands the page a variant whose text is not UTF-8
  kKeepSelf = 3,        // keeps a reference to itself
  kKeepCallback = 4,    // keeps a reference to the callback
};

struct ISimTestComponent : xpcom::nsISupports {
  static constexpr xpcom::nsIID kIid = {
      0x7665E3F1, 0x9669, 0x4C2B, {0xA1, 0xE8, 0xFA, 0xCB, 0x75, 0x65, 0xD4, 0xC1}};

  // copy = text; units = its length in UTF-16 units.
  virtual xpcom::nsresult Echo(const xpcom::nsAString& text, xpcom::nsAString& copy, int32_t* units) = 0;
  // A fixed Chinese text with a character outside the BMP (kGreeting).
  virtual xpcom::nsresult Greeting(xpcom::nsAString& text) = 0;
  // A variant made by the runtime's contract id, holding the text.
  virtual xpcom::nsresult MakeVariant(const xpcom::nsACString& text, xpcom::nsIVariant** variant) = 0;
  // twice = 2 * number; negated = !flag; described = "null" or "text:" and the text.
  virtual xpcom::nsresult Mix(int32_t number, bool flag, const char* text, int32_t* twice, bool* negated,
                              xpcom::nsACString& described) = 0;
  // A worker thread dispatches `count` callbacks of message type 0, the
  // i-th with the UTF-8 JSON text {"n":i,"text":"中文𠮷"} and a line feed,
  // each with user_value.
  virtual xpcom::nsresult StartWorker(int32_t count, qor_platform::IPageCallback* callback,
                                      int32_t user_value) = 0;
  // The next object the factory makes fails to be allocated.
  virtual xpcom::nsresult FailNextCreation() = 0;
  virtual xpcom::nsresult Misbehave(int32_t what, qor_platform::IPageCallback* callback) = 0;

 protected:
  ~ISimTestComponent() = default;
};

constexpr char16_t kGreeting[] = u"你好，行情 𠮷";

}  // namespace test_component
