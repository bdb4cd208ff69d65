#include "songs/list.h"
#include "util/strings.h"
#include "playlists/p.h"
