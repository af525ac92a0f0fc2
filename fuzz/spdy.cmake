# SPDY framing: sessions of both sides and versions fed peer bytes.
qor_fuzz_target(spdy SOURCES spdy_fuzz.cpp LINK qor_platform_obj)
