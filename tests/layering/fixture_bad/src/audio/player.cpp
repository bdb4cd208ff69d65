#include "audio/player.h"
#include <net/http.h>
#include "controller/admin.h"
#include "net/http.h"
