// The built-in model: the store of factories and its load-time
// registrations, the system domain, and how a built-in reads its arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/v1/api/load_registrations_internal.h"
#include "v1_support.h"

namespace qor_script_v1_test {
namespace {

using qor_script_v1::APIStore;
using qor_script_v1::FactoryKind;
using qor_script_v1::Runtime;

// The order counts, since the test compares this list with the front of the store's names.
const std::vector<std::u16string> kLoadTimeNames = {u"System", u"Print",         u"Strcmp",
                                                    u"Strcat", u"LineNum",       u"ColNum",
                                                    u"Size",   u"CompareMatrix", u"MakeIndiFromText"};

// Takes only the front, so factories registered after these do not disturb the comparison. The
// minimum keeps resize from padding a short list with empty names.
std::vector<std::u16string> FirstNames(size_t n) {
  std::vector<std::u16string> names = APIStore::GetInstance()->Names();
  names.resize(std::min(n, names.size()));
  return names;
}

// Only its address is used: the store is expected to refuse it, so it is never called.
qor_script_v1::API* MakeOther() { return nullptr; }

TEST(APIStore, HoldsTheNineFactoriesInTheirOrderOnce) {
  EXPECT_EQ(FirstNames(9), kLoadTimeNames);
  const size_t size = APIStore::GetInstance()->Names().size();
  // Repeats the registrations on the same store; the number of names before and after must agree.
  qor_script_v1::RegisterLoadTimeFactories(*APIStore::GetInstance());
  EXPECT_EQ(APIStore::GetInstance()->Names().size(), size)
      << "a second set of registrations does nothing";
}

TEST(APIStore, NamesIgnoreTheCaseOfLetters) {
  APIStore* store = APIStore::GetInstance();
  void* print = store->Find(u"Print");
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(store->Find(u"print"), print);
  EXPECT_EQ(store->Find(u"PRINT"), print);
  // Only case is ignored: a prefix or a trailing space makes a different name.
  EXPECT_EQ(store->Find(u"Prin"), nullptr);
  EXPECT_EQ(store->Find(u"Print "), nullptr);

  // "pRINT" counts as taken by "Print", so the call reports false and the pointer found earlier
  // must still be there.
  EXPECT_FALSE(store->Registe(u"pRINT", reinterpret_cast<void*>(&MakeOther)));
  EXPECT_EQ(store->Find(u"Print"), print) << "the first factory stays";

  // A lookup with a kind finds a name only under that kind: "system" is a domain and no built-in,
  // "print" the reverse.
  EXPECT_NE(store->Find(u"system", FactoryKind::kDomain), nullptr);
  EXPECT_EQ(store->Find(u"system", FactoryKind::kAPI), nullptr);
  EXPECT_EQ(store->Find(u"print", FactoryKind::kDomain), nullptr);
}

TEST(Domain, TheSystemDomainMakesItsBuiltinsByName) {
  std::unique_ptr<qor_script_v1::Domain> domain = qor_script_v1::DomainFactory::Create(u"SYSTEM");
  ASSERT_NE(domain, nullptr);
  EXPECT_EQ(qor_script_v1::DomainFactory::Create(u"print"), nullptr) << "a built-in is no domain";
  EXPECT_EQ(qor_script_v1::DomainFactory::Create(u"foo"), nullptr);

  std::shared_ptr<qor_script_v1::API> first = domain->CreateAPI(u"strcmp");
  std::shared_ptr<qor_script_v1::API> second = domain->CreateAPI(u"Strcmp");
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second) << "each compile gets objects of its own";
  EXPECT_EQ(domain->CreateAPI(u"System"), nullptr) << "the domain's name makes no built-in";
  EXPECT_EQ(domain->CreateAPI(u"nothing"), nullptr);

  // The parameter and output records are read only after InitAPI.
  first->InitAPI();
  ASSERT_EQ(first->ParamInfo().size(), 2u);
  EXPECT_EQ(first->ParamInfo()[0].name, u"Left");
  EXPECT_EQ(first->ParamInfo()[1].name, u"Right");
  EXPECT_TRUE(first->ParamInfo()[1].default_value.IsNull());
  ASSERT_EQ(first->OutputNum(), 1);
  EXPECT_EQ(first->OutputInfo()[0].name, u"Result");
  EXPECT_EQ(first->ParamNum(), 2);

  std::shared_ptr<qor_script_v1::API> strcat = domain->CreateAPI(u"strcat");
  strcat->InitAPI();
  // A count of -1 stands for any number of arguments, unlike the 2 of Strcmp.
  EXPECT_EQ(strcat->ParamNum(), -1) << "variadic";
}

// Records what Arg gives for each of its parameters.
class ArgProbe : public qor_script_v1::API {
 public:
  // Asks for three parameters though only two are registered, so index 2 shows what Arg does
  // without a record.
  void Execute(Runtime& rt) const override {
    for (unsigned i = 0; i < 3; ++i) seen_.push_back(Describe(Arg(rt, i)));
    Return(rt, 0) = Value(u"done");
  }
  // Mutable because Execute is const; the test keeps its own pointer to the probe and reads this
  // after the run.
  mutable std::vector<std::string> seen_;

 protected:
  void Register() override {
    // The defaults are a plain int and an int given as text; Describe prints them as "5" and "7".
    RegistParam(u"a", 5);
    RegistParam(u"b", Value(u"7", ValueType::Int));
    RegistOutput(u"out");
  }

 private:
  static std::string Describe(const Value& v) { return v.IsNull() ? "n" : Narrow(v.Str()); }
};

TEST(API, ArgumentsFallBackToTheirDefaults) {
  struct Case {
    std::vector<Value> arguments;  // argument 0 first
    std::vector<std::string> seen;
  };
  // In the third case argument 0 is null and reads as the default 5, argument 1 is given as "x",
  // and index 2 has neither argument nor default, so it reads as null.
  const Case kCases[] = {
      {{}, {"5", "7", "n"}},
      {{Value(1)}, {"1", "7", "n"}},
      {{Value(), Value(u"x")}, {"5", "x", "n"}},          // a null argument
      {{Value(1), Value(2), Value(3)}, {"1", "2", "3"}},  // past the records: the call's own
  };
  for (const Case& c : kCases) {
    auto probe = std::make_shared<ArgProbe>();
    probe->InitAPI();
    qor_script_v1::Code code;
    const uint32_t handle = code.MutableObjects().RegistAPI(probe);
    CodeBuilder build(&code);
    // The output's place is pushed first and the arguments from last to first, which leaves
    // argument 0 on top of the stack for the call.
    build.Add<qor_script_v1::Push<Value>>(1, Value());  // the output
    for (size_t i = c.arguments.size(); i-- > 0;)
      build.Add<qor_script_v1::Push<Value>>(1, c.arguments[i]);
    build.Add<qor_script_v1::CallAPI>(1, handle, static_cast<unsigned>(c.arguments.size()));
    Runtime rt(nullptr);
    rt.Reset(1, &code, nullptr, nullptr, {});
    ASSERT_TRUE(rt.Run());
    EXPECT_EQ(probe->seen_, c.seen);
    // The arguments are still on the stack after the call, so the output lies below them: with two
    // arguments it is SP(2), with none SP(0).
    EXPECT_EQ(Narrow(rt.SP(static_cast<unsigned>(c.arguments.size())).Str()), "done");
  }
}

TEST(API, OutputMsgPrintsToTheClientInGbk) {
  RecordingClient client;
  qor_script_v1::Code code;
  Runtime rt(nullptr);
  rt.Reset(1, &code, &client, nullptr, {});
  qor_script_v1::API::OutputMsg(rt, u"行");
  // A null text must arrive as "(null)" rather than stop the run.
  qor_script_v1::API::OutputMsg(rt, nullptr);
  EXPECT_EQ(client.Notices(), (std::vector<std::string>{"print:行", "print:(null)"}));
  // This last part has no expectation: it passes if the call returns without a client to send to.
  Runtime alone(nullptr);
  alone.Reset(1, &code, nullptr, nullptr, {});
  qor_script_v1::API::OutputMsg(alone, u"x");  // no client: nothing
}

}  // namespace
}  // namespace qor_script_v1_test
