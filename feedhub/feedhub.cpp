// libfeedhub.so: its public headers are listed in feedhub/feedhub.h; this unit
// makes sure the front header compiles inside the library itself.
#include "feedhub/feedhub.h"
