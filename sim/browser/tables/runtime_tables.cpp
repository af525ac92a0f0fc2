// The call tables of the runtime's own interfaces: nsISupports (nothing to
// call) and nsIRunnable.
#include "platform/xpcom/runnable.h"
#include "sim/browser/tables/tables_internal.h"

namespace sim_browser {

InterfaceTable SupportsTable() { return MakeInterfaceTable<xpcom::nsISupports>("nsISupports", {}); }

InterfaceTable RunnableTable() {
  return MakeInterfaceTable<xpcom::nsIRunnable>("nsIRunnable",
                                                {MakeOperation("Run", 3, &xpcom::nsIRunnable::Run)});
}

}  // namespace sim_browser
