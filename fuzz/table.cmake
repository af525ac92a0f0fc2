# The table type: its buffer reader, its row codec and its schema parser.
qor_fuzz_target(table_frombuff SOURCES table_frombuff_fuzz.cpp LINK qor_base_obj)
qor_fuzz_target(table_row_codec SOURCES table_row_codec_fuzz.cpp LINK qor_base_obj)
qor_fuzz_target(table_schema SOURCES table_schema_fuzz.cpp LINK qor_base_obj)
