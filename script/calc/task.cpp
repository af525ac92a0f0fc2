/*
 * Gives each task its own cancel flag, so cancel_flag() has one to dereference from construction
 * on.
 */
#include "script/calc/task.h"

namespace qor_calculate {

Task::Task() : cancel_(std::make_shared<CancelFlag>()) {}
Task::~Task() = default;

}  // namespace qor_calculate
