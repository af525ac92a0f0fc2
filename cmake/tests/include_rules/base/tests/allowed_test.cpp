#include <unistd.h>
#include "platform/testing/scratch.h"
#include "base/public.h"
