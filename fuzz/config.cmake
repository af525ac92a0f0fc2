# config.xml walks, rule files and condition texts. Linked with
# libqor_base.so, whose module folder QOR_MODULE_DIR gives.
qor_fuzz_target(config SOURCES config_fuzz.cpp LINK qor_base qor_platform)
