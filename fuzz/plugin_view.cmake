# The chart catalogue's texts from configuration and the quote server: lists,
# export texts, colours and parameter texts.
qor_fuzz_target(chart_texts SOURCES chart_texts_fuzz.cpp LINK qor_plugin_view_obj)
# Answer tables dispatched to the chart data manager as every kind.
qor_fuzz_target(chart_answers SOURCES chart_answers_fuzz.cpp LINK qor_plugin_view_obj)
# The calculation units' request texts and the record tables of their answers,
# through the common data manager.
qor_fuzz_target(calc_units SOURCES calc_units_fuzz.cpp LINK qor_plugin_view_obj)
# Record tables and session tables fed to every ETF unit.
qor_fuzz_target(etf_units SOURCES etf_units_fuzz.cpp LINK qor_plugin_view_obj)
