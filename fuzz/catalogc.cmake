qor_fuzz_target(po_parser SOURCES po_parser_fuzz.cpp LINK catalogc_core qor_platform)
