// Layout scripts: a small text that builds and configures a tree of
// controls under a root panel, one statement a line:
//   parent << name = Class(id, rect, dock, style)   create name in parent
//   name = Class(...)                               the same in the root
//   parent << name                                  move an existing control
//   name = GetData(template)                        a data-request task
//   object.Property = value                         a property ("this": the root)
// Every statement stands alone: one that names no known class, control or
// property, or that cannot be read, does nothing and the script goes on.
// A move that would put a panel inside itself is one of those.
// A statement that would place a control more than kMaxLayoutDepth levels
// below the top panel of root's tree ends the script with a warning line:
// no layout needs such depth, and every later search, layout and paint of
// a deeper tree costs the UI thread time and stack for each level.
// CreateControl is the factory of the script's class names; the caller
// owns what it returns. The value forms are in script_values_internal.h.
// UI thread only.
#pragma once

#include "platform/mfc/string.h"
#include "qor_skin_export.h"

namespace qor_skin {

class QorControl;
class QorPanel;

constexpr int kMaxLayoutDepth = 64;

// A new control of a class the script creates (exact, case-sensitive
// names), made with Create(id, rectangle, dock, style) from the call's
// arguments; null for any other name.
QOR_SKIN_API QorControl* CreateControl(const mfc::CString& call);

// Runs the script against root, in time linear in its length: searches by
// name are kept while they hold, and the tree is laid out once at the end.
QOR_SKIN_API void RunLayoutScript(QorPanel* root, const mfc::CString& script);

// The properties every control understands; false for another name.
QOR_SKIN_API bool ParseControlProperty(QorControl* control, const mfc::CString& name,
                                       const mfc::CString& value);

}  // namespace qor_skin
