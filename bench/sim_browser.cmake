# The browser simulator's share of a scripted call: an empty call into the
# test plug-in through the simulator's NPObject path against a direct
# virtual call of the same function.
if(TARGET sim_browser_test_plugin)
  qor_benchmark(sim_browser SOURCES sim_browser_bench.cpp LINK sim_browser)
  add_dependencies(bench_sim_browser sim_browser_test_plugin)
  target_compile_definitions(bench_sim_browser PRIVATE
    SIM_BROWSER_TEST_PLUGIN="$<TARGET_FILE:sim_browser_test_plugin>")
endif()
