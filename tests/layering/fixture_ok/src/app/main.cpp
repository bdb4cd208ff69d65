#include "controller/c.h"
#include "ui/g.h"
