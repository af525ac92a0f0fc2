// Running a menu item's command for the view object `own`: ".." in the
// item's path stands for own's parent path, else "." for own's path; an
// empty application is "@". Sent (synchronous items, no time limit) or
// posted through the command proxy; the proxy's result. UI thread.
#pragma once

#include "skin/popup/qor_menu_button.h"

class IQorObject;

namespace qor_skin {

bool RunItemCommand(IQorObject* own, const ItemCommand& command);

}  // namespace qor_skin
