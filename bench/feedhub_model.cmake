# feedhub's request model: parsing request strings against a plain strtok
# split, the table of pending requests against a linear scan, appends to a
# number-keyed response table, and a key-range query against
# std::lower_bound over the same keys.
qor_benchmark(feedhub_model SOURCES feedhub_model_bench.cpp feedhub_table_bench.cpp
              LINK feedhub_obj qor_base qor_platform)
# Queries of hostile response tables and requests at three sizes, with the
# growth of their cost.
qor_benchmark(feedhub_resptable_growth SOURCES feedhub_resptable_growth_bench.cpp
              LINK feedhub_obj qor_base qor_platform)
