#include "util/a.h"
#include <controller/c.h>
// #include "app/main.h"
