# The indicator store's documents (qor_script's reader).
qor_fuzz_target(indicator_store SOURCES indicator_store_fuzz.cpp LINK qor_script qor_base qor_platform)
