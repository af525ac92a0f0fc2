qor_fuzz_target(code_page SOURCES code_page_fuzz.cpp LINK qor_platform)
qor_fuzz_target(profile_file SOURCES profile_file_fuzz.cpp LINK qor_platform)
qor_fuzz_target(settings_file SOURCES settings_file_fuzz.cpp LINK qor_platform)
qor_fuzz_target(bmp_file SOURCES bmp_file_fuzz.cpp LINK qor_platform)
