// Where the translator's numbered error reports go; the caller implements it.
#pragma once

#include "exprfront_export.h"

namespace exprfront {

class EXPRFRONT_API IErrorOutput {
 public:
  virtual ~IErrorOutput() = default;
  // One call per report; `text` is valid only during the call. Line and
  // column are those of the report's first position, -1 without a location.
  virtual void OnError(const char* text, int code, int line, int column) = 0;
};

}  // namespace exprfront
