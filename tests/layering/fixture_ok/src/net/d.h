#pragma once
#include "generated/version.h"
#include "util/a.h"
