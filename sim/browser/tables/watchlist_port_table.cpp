// The call table of the watch-list import component
// (components/watchlistport/watchlist_port.h).
#include "components/watchlistport/watchlist_port.h"
#include "sim/browser/tables/tables_internal.h"

namespace sim_browser {

// Builds the InterfaceTable for IWatchlistPort from six entries, a name, a number and a member
// pointer in each.
InterfaceTable WatchlistPortTable() {
  using watchlistport::IWatchlistPort;
  // A renamed method breaks the build at its pointer, but the quoted name and the number, 3 to 8
  // here, are plain values that have to be kept in step by hand.
  return MakeInterfaceTable<IWatchlistPort>(
      "IWatchlistPort", {
                            MakeOperation("SetConfigPath", 3, &IWatchlistPort::SetConfigPath),
                            MakeOperation("ScanDefaultRoots", 4, &IWatchlistPort::ScanDefaultRoots),
                            MakeOperation("ScanRoot", 5, &IWatchlistPort::ScanRoot),
                            MakeOperation("MergeSelection", 6, &IWatchlistPort::MergeSelection),
                            MakeOperation("ReadBlockFile", 7, &IWatchlistPort::ReadBlockFile),
                            MakeOperation("WriteBlockFiles", 8, &IWatchlistPort::WriteBlockFiles),
                        });
}

}  // namespace sim_browser
