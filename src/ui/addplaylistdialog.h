#pragma once
// The "Add song to playlist" dialog: shows a TPageWindow's page (TAddToPlaylistWindow) and hands each link
// click to it; closes when the window says so, or on Escape (QDialog's own reject; the view
// leaves that key to it).

#include <QDialog>

#include <memory>

namespace Ui {
class fmAddPlaylist;
}

namespace vdp {

class THtmlView;
class TPageWindow;

class TfmAddPlaylist : public QDialog {
    Q_OBJECT
public:
    explicit TfmAddPlaylist(QWidget* parent = nullptr);
    ~TfmAddPlaylist() override;

    // Shows the window's page; its clicks go to `window`, which must outlive the dialog.
    void Load(TPageWindow& window);
    THtmlView* View() const;

private:
    void HVClick(const std::string& link);

    std::unique_ptr<Ui::fmAddPlaylist> FUi;
    TPageWindow* FWindow = nullptr;
};

// Creates the dialog for `window`, shows it modally over `parent` and frees it when it closes.
void ModalAddToPlaylist(TPageWindow& window, QWidget* parent);

} // namespace vdp
