# The importer's walk over a scratch tree of some 2,000 folders with six
# sources, against the same walk through std::filesystem (peer) and through
# the bare POSIX calls (floor); file-system calls counted by interposing the
# C library's (hence -rdynamic).
qor_benchmark(watchlist_scan SOURCES watchlist_scan_bench.cpp LINK WatchlistPort_obj)
target_link_options(bench_watchlist_scan PRIVATE -rdynamic)
target_link_libraries(bench_watchlist_scan PRIVATE dl)
