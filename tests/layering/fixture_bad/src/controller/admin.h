#pragma once
#include "audio/player.h"
#include "net/http.h"
