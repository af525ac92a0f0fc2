#include "exprfront/translator.h"
