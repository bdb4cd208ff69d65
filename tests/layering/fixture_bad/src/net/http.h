#pragma once
#include "util/strings.h"
