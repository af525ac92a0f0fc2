/*
 * Gives the exported interface one out-of-line destructor, defined inside the library.
 */
#include "script/v2/external_source.h"

namespace qor_script_v2 {

IExtenalSource::~IExtenalSource() = default;

}  // namespace qor_script_v2
