// The call table of the test component (tests/test_component.h).
#include "sim/browser/tables/tables_internal.h"
#include "sim/browser/tests/test_component.h"

namespace sim_browser {

// Pairs the methods of ISimTestComponent with names and numbers and gives them back as one
// InterfaceTable under the interface's own name.
InterfaceTable TestComponentTable() {
  using test_component::ISimTestComponent;
  // The numbers run from 3 to 9 without a gap: nsISupports fills places 0 to 2 of an XPCOM vtable,
  // so Echo, at 3, is the first after them.
  return MakeInterfaceTable<ISimTestComponent>(
      "ISimTestComponent", {
                               MakeOperation("Echo", 3, &ISimTestComponent::Echo),
                               MakeOperation("Greeting", 4, &ISimTestComponent::Greeting),
                               MakeOperation("MakeVariant", 5, &ISimTestComponent::MakeVariant),
                               MakeOperation("Mix", 6, &ISimTestComponent::Mix),
                               MakeOperation("StartWorker", 7, &ISimTestComponent::StartWorker),
                               MakeOperation("FailNextCreation", 8, &ISimTestComponent::FailNextCreation),
                               MakeOperation("Misbehave", 9, &ISimTestComponent::Misbehave),
                           });
}

}  // namespace sim_browser
