#include "platform/testing/scratch.h"
