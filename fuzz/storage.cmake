# qor_base storage, text and net helpers that read outside input.
qor_fuzz_target(zip_archive SOURCES zip_archive_fuzz.cpp LINK qor_base_obj)
qor_fuzz_target(webp_decode SOURCES webp_decode_fuzz.cpp LINK qor_base_obj)
qor_fuzz_target(sqlite_binary SOURCES sqlite_binary_fuzz.cpp LINK qor_base_obj)
qor_fuzz_target(url_query SOURCES url_query_fuzz.cpp LINK qor_base_obj)
qor_fuzz_target(pinyin SOURCES pinyin_fuzz.cpp LINK qor_base_obj)
