#include "platform_config.h"
#include "util/a.h"
