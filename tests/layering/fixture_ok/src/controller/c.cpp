#include "audio/e.hpp"
#include "net/d.h"
#include "util/a.h"
