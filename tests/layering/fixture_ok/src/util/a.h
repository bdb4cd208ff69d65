#pragma once
#include <string>

#include "generated/version.h"
