#include <unistd.h>
#include "base/public.h"
#include "platform/testing/scratch.h"
#include "exprfront/translator.h"
