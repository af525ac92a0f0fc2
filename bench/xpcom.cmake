# The component runtime's main-thread queue: the latency from a worker's
# NS_DispatchToMainThread to Run on the pumping main thread, against a plain
# mutex and condition-variable queue of std::function drained by the same pump.
qor_benchmark(xpcom_dispatch SOURCES xpcom_dispatch_bench.cpp LINK qor_platform)
