#pragma once
#ifdef WITH_APP
  #  include "app/main.h"
#endif
