# Watch lists read from other programs' files and block files against plain
# reads of the same files.
qor_benchmark(watchlistport SOURCES watchlistport_bench.cpp LINK WatchlistPort_obj)
