#include "app/main.h"
#include "ui_window.h"
