#pragma once
#include "base/public.h"
