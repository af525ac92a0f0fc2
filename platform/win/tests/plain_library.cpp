// A library without version strings.
extern "C" __attribute__((visibility("default"))) int plain_library_answer() { return 42; }
