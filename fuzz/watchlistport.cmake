# Watch-list files of other programs, one target per parser by its ftype,
# and the block file and merge file readers of the watch-list component.
foreach(parser wind:1 ql:2 tdx:3 eastm:4 block:5 cps:6)
  string(REPLACE ":" ";" pair ${parser})
  list(GET pair 0 name)
  list(GET pair 1 ftype)
  qor_fuzz_target(watchlist_${name} SOURCES watchlist_parser_fuzz.cpp LINK WatchlistPort_obj)
  target_compile_definitions(fuzz_watchlist_${name} PRIVATE WATCHLIST_FTYPE=${ftype})
endforeach()
qor_fuzz_target(watchlist_block_reader SOURCES watchlist_block_reader_fuzz.cpp LINK WatchlistPort_obj)
qor_fuzz_target(watchlist_merge_reader SOURCES watchlist_merge_reader_fuzz.cpp LINK WatchlistPort_obj)
# The importer's configuration and the page's selection among its finds.
qor_fuzz_target(watchlist_config SOURCES watchlist_config_fuzz.cpp LINK WatchlistPort_obj)
qor_fuzz_target(watchlist_selection SOURCES watchlist_selection_fuzz.cpp LINK WatchlistPort_obj)
