#include "controller/c.h"
#include "ui_mainform.h"
