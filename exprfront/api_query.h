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

 protected:
  ~IAPIQuery() = default;  // never deleted through this interface
};

}  // namespace exprfront
