// The factories registered when the library loads, in the language's order.
#include "script/v1/api/domain.h"
#include "script/v1/api/load_registrations_internal.h"
#include "script/v1/builtins/builtins_internal.h"

namespace qor_script_v1 {

namespace {

using APITag = SystemDomain::APIFactoryUnderDomainTag;

// Once more at load: the registrations hold once per process whoever runs
// them, so this one does nothing.
const bool g_registered_again = (RegisterLoadTimeFactories(*APIStore::GetInstance()), true);

}  // namespace

void RegisterLoadTimeFactories(APIStore& store) {
  AutoRegist<Domain, DomainFactoryTag, SystemDomain>(store, u"System");
  AutoRegist<API, APITag, Print>(store, u"Print");
  AutoRegist<API, APITag, Strcmp>(store, u"Strcmp");
  AutoRegist<API, APITag, Strcat>(store, u"Strcat");
  AutoRegist<API, APITag, LineNum>(store, u"LineNum");
  AutoRegist<API, APITag, ColNum>(store, u"ColNum");
  AutoRegist<API, APITag, Size>(store, u"Size");
  AutoRegist<API, APITag, CompareMatrix>(store, u"CompareMatrix");
  AutoRegist<API, APITag, MakeIndiFromText>(store, u"MakeIndiFromText");
}

}  // namespace qor_script_v1
