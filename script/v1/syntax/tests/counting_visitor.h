// A tree visitor that counts its visits: the walk tests and the syntax fuzz
// target check walks by their count.
#pragma once

#include <cstddef>

#include "script/v1/syntax/parse_tree_internal.h"

namespace qor_script_v1_test {

class CountingVisitor : public qor_script_v1::TreeVisitor {
 public:
  void VisitFor(qor_script_v1::ForStatement&) override { ++visits; }
  void VisitIndicator(qor_script_v1::CustomIndicator&) override { ++visits; }
  void VisitSelection(qor_script_v1::Selection&) override { ++visits; }
  void VisitBracketExp(qor_script_v1::BracketExp&) override { ++visits; }
  void VisitFunctionCall(qor_script_v1::FunctionCall&) override { ++visits; }
  void VisitEvaluate(qor_script_v1::Evaluate&) override { ++visits; }
  void VisitSubmatrix(qor_script_v1::Submatrix&) override { ++visits; }
  void VisitLogic(qor_script_v1::Logic&) override { ++visits; }
  void VisitArithmetic(qor_script_v1::Arithmetic&) override { ++visits; }
  void VisitExp(qor_script_v1::Exp&) override { ++visits; }
  size_t visits = 0;
};

}  // namespace qor_script_v1_test
