#include "ui/addplaylistdialog.h"

#include "platform/platform.h"
#include "playlists/vdplaylists.h"
#include "ui/htmlview.h"

#include "ui_addplaylist.h"

namespace vdp {

TfmAddPlaylist::TfmAddPlaylist(QWidget* parent)
    : QDialog(parent), FUi(std::make_unique<Ui::fmAddPlaylist>()) {
    FUi->setupUi(this);
    // A small sizeable tool window; Qt centres a dialog on its parent.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // A line around the page, so the window stands out from the page below it where no window
    // manager draws a frame.
    View()->setFrameShape(QFrame::Box);
    View()->setLineWidth(1);
    View()->SetMarginWidth(TAddToPlaylistWindow::Margin);
    View()->SetMarginHeight(TAddToPlaylistWindow::Margin);
    View()->OnHotSpotClick = [this](THtmlView&, const std::string& link, bool& handled) {
        handled = true;
        HVClick(link);
    };
}

TfmAddPlaylist::~TfmAddPlaylist() = default;

THtmlView* TfmAddPlaylist::View() const {
    return FUi->HV;
}

void TfmAddPlaylist::Load(TPageWindow& window) {
    FWindow = &window;
    HVLoadFromString(View(), window.Html());
}

void TfmAddPlaylist::HVClick(const std::string& link) {
    if (FWindow && FWindow->HVClick(link)) accept();
}

void ModalAddToPlaylist(TPageWindow& window, QWidget* parent) {
    TfmAddPlaylist dialog(parent);
    dialog.Load(window);
    dialog.exec();
}

} // namespace vdp
