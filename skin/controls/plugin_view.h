// The view a top panel is bound to. Controls only ask it for its
// IQorObject (QueryInterface, released at once) and pass its id on in
// commands, so any COM object of the view serves as the binding.
#pragma once

#include "platform/com/unknown.h"

namespace qor_skin {

using QorPluginView = com::IUnknown;

}  // namespace qor_skin
