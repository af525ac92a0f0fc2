# qor_core: tables from quote servers formatted into display text.
qor_fuzz_target(core_format SOURCES core_format_fuzz.cpp LINK qor_core_obj)
