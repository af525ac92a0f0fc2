// The call tables: every table the simulator knows matches its interface's
// header, the argument kinds come from the operations' signatures, and a
// table whose slots disagree with the header is caught.
#include <gtest/gtest.h>

#include <string>

#include "sim/browser/call_table.h"
#include "sim/browser/tests/test_component.h"

namespace {

using sim_browser::ArgKind;
using sim_browser::MakeOperation;
using test_component::ISimTestComponent;

TEST(CallTable, EveryKnownTableMatchesItsHeader) {
  // CheckTable answers with the text of its complaint, so an empty string means the table agrees
  // with the header. The table's name is printed because the loop gives no other sign of which
  // table failed.
  for (const sim_browser::InterfaceTable& table : sim_browser::InterfaceTables())
    EXPECT_EQ(sim_browser::CheckTable(table), "") << table.name;
  const sim_browser::InterfaceTable* table = sim_browser::FindInterfaceTable("ISimTestComponent");
  // An assertion that stops the test, since the lines below read through the pointer.
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->iid, ISimTestComponent::kIid);
  const sim_browser::Operation* mix = table->Find("Mix");
  ASSERT_NE(mix, nullptr);
  // The kinds follow the C++ parameters in order: int32_t, bool and const char* are read as in
  // arguments, while int32_t*, bool* and nsACString& are read as outs.
  EXPECT_EQ(mix->kinds, (std::vector<ArgKind>{ArgKind::kInInt32, ArgKind::kInBool, ArgKind::kInText,
                                              ArgKind::kOutInt32, ArgKind::kOutBool, ArgKind::kOutUtf8}));
  // A callback is passed as a pointer too, yet counts as an in argument, unlike Mix's int32_t*.
  EXPECT_EQ(table->Find("StartWorker")->kinds,
            (std::vector<ArgKind>{ArgKind::kInInt32, ArgKind::kInCallback, ArgKind::kInInt32}));
  EXPECT_EQ(sim_browser::FindInterfaceTable("IWhatever"), nullptr);
}

TEST(CallTable, SlotsThatDisagreeWithTheHeaderAreCaught) {
  // Each case is checked against the same interface, so only the listed names, slots and methods
  // vary. Echo belongs in slot 3 because the three nsISupports methods take slots 0 to 2. In the
  // last two cases each slot is right for its method, so only the repeated name, or the slot 4
  // shared by Greeting and Hello, can give the table away.
  auto table = [](std::vector<sim_browser::Operation> ops) {
    return sim_browser::CheckTable(
        sim_browser::MakeInterfaceTable<ISimTestComponent>("ISimTestComponent", std::move(ops)));
  };
  // clang-format off
  struct { std::vector<sim_browser::Operation> ops; const char* error; } cases[] = {
      {{MakeOperation("Echo", 4, &ISimTestComponent::Echo)},
       "ISimTestComponent::Echo is in slot 3 of the header, not 4"},
      {{MakeOperation("Echo", 3, &ISimTestComponent::Echo), MakeOperation("Echo", 4, &ISimTestComponent::Greeting)},
       "ISimTestComponent::Echo is listed twice"},
      {{MakeOperation("Greeting", 4, &ISimTestComponent::Greeting), MakeOperation("Hello", 4, &ISimTestComponent::Greeting)},
       "ISimTestComponent::Hello shares its slot"},
  };
  // clang-format on
  for (auto& c : cases) EXPECT_EQ(table(c.ops), c.error);
}

}  // namespace
