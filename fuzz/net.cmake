# The network kernel: the TCP packet framing and head check.
qor_fuzz_target(net_framing SOURCES net_framing_fuzz.cpp LINK qor_base_obj)
