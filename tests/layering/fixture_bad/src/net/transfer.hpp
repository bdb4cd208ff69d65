#pragma once
#include "net/http.h"
#include "ui/window.h"
