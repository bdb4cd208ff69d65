#pragma once
#include "util/a.h"
