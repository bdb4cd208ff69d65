// Song-data and program updates. The network side is not in this build yet: the links say so
// on the song pane instead of doing nothing.

#include "controller/vdadmin.h"

namespace vdp {

void TVdAdmin::DoUpdate(const std::string& what) {
    UpdateUI(uiShowPage, 0, 0,
             "<h3>Updates</h3><p>Fetching updates (" + what +
                 ") is not available in this build yet.</p><p><a href=\"cmd:reload_song\">Back</a></p>");
}

} // namespace vdp
