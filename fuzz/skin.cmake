qor_fuzz_target(mox_reader SOURCES mox_reader_fuzz.cpp LINK qor_skin_obj qor_base qor_platform)
# Colour-and-font and image-list files. Linked with libqor_base.so, whose
# module folder QOR_MODULE_DIR gives.
qor_fuzz_target(style_files SOURCES style_files_fuzz.cpp LINK qor_skin_obj qor_base qor_platform tinyxml)
# Rich-text markup, parsed and drawn on a small surface.
qor_fuzz_target(rich_text SOURCES rich_text_fuzz.cpp LINK qor_skin_obj qor_base qor_platform)
# Layout scripts, run against a top panel and drawn.
qor_fuzz_target(layout_script SOURCES layout_script_fuzz.cpp LINK qor_skin_obj qor_core qor_base qor_platform)
