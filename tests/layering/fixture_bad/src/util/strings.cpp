#include "util/strings.h"

#include "controller/admin.h"
