# feedhub's protocol clients decoding what a quote server sends.
qor_fuzz_target(feedhub_wire SOURCES feedhub_wire_fuzz.cpp LINK feedhub_obj qor_base qor_platform)
