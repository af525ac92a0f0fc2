// A test-only reader of bar series in a library of its own name
// (libqor_formula_testseries.so): TOPEN, THIGH, TLOW and TCLOSE, catalogued at
// load with the call form of bar data (env, a new block, kept as "tmp_" +
// name). Each returns a block of the run's slot count (the environment's time
// axis) made with AllocMem, holding the series set for the current object
// and invalid values past it or without one. Tests set the series before a
// run; one test thread at a time.
#pragma once

#include <vector>

#define QOR_TEST_SERIES_API __attribute__((visibility("default")))

extern "C" {
QOR_TEST_SERIES_API void TestSeriesSet(const char* object, const char* field, const double* values,
                                       int count);
QOR_TEST_SERIES_API void TestSeriesClear();
}
