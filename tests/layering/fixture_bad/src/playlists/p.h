#pragma once
#include "songs/list.h"
