qor_fuzz_target(mox_reader SOURCES mox_reader_fuzz.cpp LINK qor_skin_obj qor_base qor_platform)
