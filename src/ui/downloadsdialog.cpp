/*
 * Fills a window with one tree of recordings in three sections, those being fetched, those on disk
 * and those that failed, and lets the user cancel, delete or retry the selected ones. Refresh
 * rebuilds all the rows from the controller, and the constructor and the three button actions end
 * in it. Rows hold no pointers, only a token in column 0, which MediaOf turns back into a
 * recording when one is needed. The buttons and their actions both go through Selected, so an
 * action touches only rows of its own section, even when the selection spans several.
 */
#include "ui/downloadsdialog.h"

#include "controller/controller.h"
#include "platform/platform.h"
#include "songs/vddata.h"
#include "util/files.h"
#include "util/strutil.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace vdp {

namespace {

// The token sits in column 0 of a recording's row. Section rows never get one, so their token
// reads as an empty string.
constexpr int TokenRole = Qt::UserRole;

// Rows name their recording by its token: a song-data update may replace the recording while the
// window is open, and a token of a node that is gone names nothing.
TVdMedia* MediaOf(const QTreeWidgetItem* item) {
    const QString token = item ? item->data(0, TokenRole).toString() : QString();
    // Null for no item, for a section row, for a token that no longer finds its node and for a
    // node that is not a recording, so callers must test the result.
    return token.isEmpty() ? nullptr
                           : dynamic_cast<TVdMedia*>(TXMLNode::Instance2TXMLNode(token.toStdString()));
}

// Appends the row to `section`, which owns it from then on. A recording without a song is shown by
// its URL. The recording number is the zero-based index plus one, so index 0 reads "#1".
QTreeWidgetItem* Row(QTreeWidgetItem* section, const TVdMedia& media, const QString& last) {
    const TVdSong* song = media.Song();
    QString what =
        song ? QString("%1 \u00B7 %2").arg(song->Number()).arg(QString::fromStdString(song->Titles()))
             : QString::fromStdString(media.URL());
    auto* item = new QTreeWidgetItem(section, {what, QString("#%1").arg(media.MyIndex() + 1),
                                               QString::fromStdString(media.Singers()), last});
    item->setData(0, TokenRole, QString::fromStdString(media.MyInstance()));
    item->setToolTip(3, last);
    return item;
}

} // namespace

// Units are decimal. Kilobytes round up, so 1 byte gives "1 KB" and only 0 gives "0 KB", while
// 999,999 bytes still give "1000 KB". From 1,000,000 on the value is rounded to the digits shown:
// 12,345,678 gives "12.3 MB".
std::string SizeText(int64_t bytes) {
    char text[32];
    if (bytes < 1000 * 1000)
        std::snprintf(text, sizeof text, "%lld KB", static_cast<long long>((bytes + 999) / 1000));
    else if (bytes < int64_t(1000) * 1000 * 1000)
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    else
        std::snprintf(text, sizeof text, "%.2f GB", double(bytes) / 1e9);
    return text;
}

TDownloadsDialog::TDownloadsDialog(TController& admin, QWidget* parent) : QDialog(parent), FAdmin(admin) {
    setObjectName("fmDownloads");
    setWindowTitle("Downloads");
    setAccessibleName("Downloads");
    resize(720, 480);
    auto* layout = new QVBoxLayout(this);
    FSummary = new QLabel(this);
    FSummary->setObjectName("lblDownloads");
    FSummary->setWordWrap(true);
    layout->addWidget(FSummary);
    FTree = new QTreeWidget(this);
    FTree->setObjectName("treeDownloads");
    FTree->setAccessibleName("Recordings");
    FTree->setColumnCount(4);
    FTree->setHeaderLabels({"Song", "Recording", "Singer", "Size or reason"});
    FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FTree->setUniformRowHeights(true);
    FTree->header()->setStretchLastSection(false);
    FTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(FTree, 1);
    // The order must match TSection, because Refresh and Selected find a section by using that
    // value as its top-level index. Refresh replaces these titles with ones that carry counts.
    for (const char* title : {"Being downloaded", "Downloaded", "Failed"}) {
        auto* section = new QTreeWidgetItem(FTree, {title});
        // Enabled but not selectable, so the selection holds recording rows only.
        section->setFlags(Qt::ItemIsEnabled);
        QFont bold = section->font(0);
        bold.setBold(true);
        section->setFont(0, bold);
    }

    auto* buttons = new QDialogButtonBox(this);
    FCancel = buttons->addButton("&Cancel download", QDialogButtonBox::ActionRole);
    FCancel->setObjectName("btnCancelDownload");
    FDelete = buttons->addButton("&Delete", QDialogButtonBox::ActionRole);
    FDelete->setObjectName("btnDeleteRecording");
    FRetry = buttons->addButton("&Retry", QDialogButtonBox::ActionRole);
    FRetry->setObjectName("btnRetryDownload");
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setText("C&lose");
    layout->addWidget(buttons);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the tree
    // could then press one of them as well as activate the row.
    for (QPushButton* button : {FCancel, FDelete, FRetry, close})
        button->setAutoDefault(false);
    connect(FCancel, &QPushButton::clicked, this, &TDownloadsDialog::CancelSelected);
    connect(FDelete, &QPushButton::clicked, this, &TDownloadsDialog::DeleteSelected);
    connect(FRetry, &QPushButton::clicked, this, &TDownloadsDialog::RetrySelected);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FTree, &QTreeWidget::itemSelectionChanged, this, &TDownloadsDialog::EnableButtons);
    connect(FTree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (TVdMedia* media = MediaOf(item)) emit ShowSong(media);
    });
    // Needs the three sections, the summary label and the buttons to exist already.
    Refresh();
}

void TDownloadsDialog::Refresh() {
    // Selection and current row are remembered as tokens because the rows themselves are deleted
    // below. A recording that has moved to another section, say from fetching to downloaded, is
    // found again there.
    QSet<QString> selected;
    for (const QTreeWidgetItem* item : FTree->selectedItems())
        selected.insert(item->data(0, TokenRole).toString());
    const QString current =
        FTree->currentItem() ? FTree->currentItem()->data(0, TokenRole).toString() : QString();
    QTreeWidgetItem* sections[dsSectionCount];
    for (int i = 0; i < dsSectionCount; ++i) {
        sections[i] = FTree->topLevelItem(i);
        // takeChildren hands the rows over to the caller, so they have to be deleted here.
        qDeleteAll(sections[i]->takeChildren());
    }

    const TDownloadsNow now = FAdmin.DownloadsNow();
    if (now.Fetching) Row(sections[dsFetching], *now.Fetching, "Downloading...");
    // The first in the queue reads "Next", the second "Queued (2)".
    for (size_t i = 0; i < now.Queued.size(); ++i)
        Row(sections[dsFetching], *now.Queued[i], i == 0 ? "Next" : QString("Queued (%1)").arg(i + 1));

    int64_t total = 0;
    const TXMLNodeList local = FAdmin.Data().GetLocalMediaList();
    for (int i = 0; i < local.Count(); ++i) {
        auto* media = dynamic_cast<const TVdMedia*>(local.Get(i));
        if (!media) continue;
        // A negative size counts as 0, so it cannot lower the total.
        const int64_t size = std::max<int64_t>(0, GetFileSize_W(media->FileNameW(false)));
        total += size;
        Row(sections[dsDownloaded], *media, QString::fromStdString(SizeText(size)));
    }
    for (const auto& [media, reason] : now.Failed)
        Row(sections[dsFailed], *media, QString::fromStdString(reason));

    const int fetching = sections[dsFetching]->childCount(), failed = sections[dsFailed]->childCount();
    const QString space = QString::fromStdString(SizeText(total));
    sections[dsFetching]->setText(0, QString("Being downloaded (%1)").arg(fetching));
    sections[dsDownloaded]->setText(0, QString("Downloaded (%1, %2)").arg(local.Count()).arg(space));
    sections[dsFailed]->setText(0, QString("Failed (%1)").arg(failed));
    FSummary->setText(
        QString("%1 recordings downloaded, taking %2 in %3. %4 being downloaded or queued, %5 failed.")
            .arg(local.Count())
            .arg(space)
            .arg(QString::fromStdU16String(FAdmin.DirMedia()))
            .arg(fetching)
            .arg(failed));
    FTree->expandAll();
    for (QTreeWidgetItem* section : sections)
        for (int i = 0; i < section->childCount(); ++i) {
            QTreeWidgetItem* item = section->child(i);
            const QString token = item->data(0, TokenRole).toString();
            if (selected.contains(token)) item->setSelected(true);
            // NoUpdate moves the current row without touching the selection; the default would
            // replace the rows just selected with this one.
            if (token == current) FTree->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        }
    EnableButtons();
}

// Rows whose recording is gone are left out, so the result can be shorter than the visible
// selection, or empty.
std::vector<TVdMedia*> TDownloadsDialog::Selected(TSection section) const {
    std::vector<TVdMedia*> media;
    for (const QTreeWidgetItem* item : FTree->selectedItems())
        if (item->parent() == FTree->topLevelItem(section))
            if (TVdMedia* found = MediaOf(item)) media.push_back(found);
    return media;
}

void TDownloadsDialog::EnableButtons() {
    FCancel->setEnabled(!Selected(dsFetching).empty());
    FDelete->setEnabled(!Selected(dsDownloaded).empty());
    FRetry->setEnabled(!Selected(dsFailed).empty());
}

void TDownloadsDialog::CancelSelected() {
    // Selected returns its own list, so the loop does not depend on the tree's rows staying as
    // they are.
    for (TVdMedia* media : Selected(dsFetching))
        FAdmin.CancelDownload(media);
    Refresh();
}

void TDownloadsDialog::DeleteSelected() {
    const std::vector<TVdMedia*> media = Selected(dsDownloaded);
    if (media.empty()) return;
    int64_t size = 0;
    for (const TVdMedia* one : media)
        size += std::max<int64_t>(0, GetFileSize_W(one->FileNameW(false)));
    const std::string what = media.size() == 1 ? "this downloaded recording"
                                               : std::to_string(media.size()) + " downloaded recordings";
    if (!FAdmin.Confirm("Delete " + what + " (" + SizeText(size) +
                        ")?\r\n\r\nPlaylists keep their entries; they play again once downloaded again."))
        return;
    std::string failures;
    // One failure does not stop the rest: the reasons are gathered, the tree is rebuilt, and a
    // single message then lists them all.
    for (TVdMedia* one : media) {
        const std::string error = FAdmin.DeleteRecording(one);
        if (!error.empty()) failures += "\n" + error;
    }
    Refresh();
    if (!failures.empty()) FAdmin.Platform().ShowMessage("Some recordings could not be deleted:" + failures);
}

void TDownloadsDialog::RetrySelected() {
    for (TVdMedia* media : Selected(dsFailed))
        FAdmin.DownloadSong(media, false);
    Refresh();
}

// Delete on a downloaded recording deletes it; Enter shows the song (the tree's activation).
void TDownloadsDialog::keyPressEvent(QKeyEvent* event) {
    // With nothing deletable selected the key goes on to QDialog, as every other key does, which
    // keeps Escape closing the window.
    if (event->key() == Qt::Key_Delete && FDelete->isEnabled()) {
        DeleteSelected();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vdp
