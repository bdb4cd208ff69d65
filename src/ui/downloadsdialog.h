#pragma once
// The Downloads window: what is being fetched and queued (Cancel), every downloaded recording with
// its size and the space they take together (Delete), and the downloads that failed with their
// reason (Retry). It waits for nothing: downloads, the song-data update and the player go on
// while it is open, and the window refreshes it when any of them changes what it shows.

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vdp {

class TController;
class TVdMedia;

class TDownloadsDialog : public QDialog {
    Q_OBJECT
public:
    TDownloadsDialog(TController& admin, QWidget* parent);

    // Reads the queue, the media folder and the failures again; the selection stays where it can.
    void Refresh();
    // The tree's sections, in order.
    enum TSection { dsFetching, dsDownloaded, dsFailed, dsSectionCount };
    QTreeWidget* Tree() const { return FTree; }

signals:
    // A recording's song was asked for (a double click or Enter on it).
    void ShowSong(TVdMedia* media);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The recordings of the selected rows in `section`.
    std::vector<TVdMedia*> Selected(TSection section) const;
    void CancelSelected();
    void DeleteSelected();
    void RetrySelected();
    void EnableButtons();

    TController& FAdmin;
    QTreeWidget* FTree = nullptr;
    QLabel* FSummary = nullptr;
    QPushButton* FCancel = nullptr;
    QPushButton* FDelete = nullptr;
    QPushButton* FRetry = nullptr;
};

// "12.3 MB", "640 KB": a size as a person reads it.
std::string SizeText(int64_t bytes);

} // namespace vdp
