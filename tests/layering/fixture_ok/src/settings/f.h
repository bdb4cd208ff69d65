#pragma once
#include "platform/b.h"
