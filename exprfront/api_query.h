// The function catalogue as the translator sees it; the caller implements it.
#pragma once

#include <string>

#include "exprfront/runtime_records.h"
#include "exprfront_export.h"

namespace exprfront {

class EXPRFRONT_API IAPIQuery {
 public:
  // The record of the built-in named exactly `name`, or null. The records must
  // stay valid while any result of a translation is kept.
  virtual const APIInfo* FindAPI(const std::string& name) = 0;
  // Whether the runtime may record whole-series calls of the built-in inside
  // a series section (SeriesBegin .. SeriesEnd) and compute them together at
  // its end, or computes the call at once knowing the section is open; the
  // translator then brackets the statements made only of such calls, the
  // built-ins without block arguments or result block, the memory functions
  // and outputs, and makes their result blocks with AllocSeriesMem. None by
  // default.
  virtual bool DefersInSections(const APIInfo& api) {
    (void)api;
    return false;
  }

 protected:
  ~IAPIQuery() = default;  // never deleted through this interface
};

}  // namespace exprfront
