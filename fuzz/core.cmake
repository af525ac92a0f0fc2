# qor_core: what arrives from the command centre.
qor_fuzz_target(centre_message SOURCES centre_message_fuzz.cpp LINK qor_core_obj)
