# feedhub's request model: request strings with their conditions and merging,
# and response tables folding and answering arbitrary tables.
qor_fuzz_target(feedhub_request SOURCES feedhub_request_fuzz.cpp LINK feedhub_obj qor_base qor_platform)
qor_fuzz_target(feedhub_response_table SOURCES feedhub_response_table_fuzz.cpp
                LINK feedhub_obj qor_base qor_platform)
