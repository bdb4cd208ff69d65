#pragma once
#include "audio/e_impl.h"
#include "settings/f.h"
