#include "controller/view.h"

namespace vdp {

void TViewRelay::UpgradeNow() {
    if (TVdView* v = Live()) v->UpgradeNow();
}
void TViewRelay::AppStatusChanged(TAppStatus status) {
    if (TVdView* v = Live()) v->AppStatusChanged(status);
}
void TViewRelay::SongsChanged() {
    if (TVdView* v = Live()) v->SongsChanged();
}
void TViewRelay::ShowPage(const std::string& html) {
    if (TVdView* v = Live()) v->ShowPage(html);
}
void TViewRelay::CaptionChanged(const std::string& caption, const std::string& appTitle) {
    if (TVdView* v = Live()) v->CaptionChanged(caption, appTitle);
}
void TViewRelay::BusyChanged(bool busy) {
    if (TVdView* v = Live()) v->BusyChanged(busy);
}
void TViewRelay::PlaylistsChanged() {
    if (TVdView* v = Live()) v->PlaylistsChanged();
}
void TViewRelay::SongPageChanged() {
    if (TVdView* v = Live()) v->SongPageChanged();
}
void TViewRelay::PlayStatusChanged(TPlayStatus status) {
    if (TVdView* v = Live()) v->PlayStatusChanged(status);
}
void TViewRelay::ButtonsChanged() {
    if (TVdView* v = Live()) v->ButtonsChanged();
}
void TViewRelay::DownloadQueueChanged(int length) {
    if (TVdView* v = Live()) v->DownloadQueueChanged(length);
}
void TViewRelay::DownloadQueued(const TVdMedia& media) {
    if (TVdView* v = Live()) v->DownloadQueued(media);
}
void TViewRelay::DownloadStarted(const TVdMedia& media) {
    if (TVdView* v = Live()) v->DownloadStarted(media);
}
void TViewRelay::DownloadEnded(const TVdMedia& media, bool stored) {
    if (TVdView* v = Live()) v->DownloadEnded(media, stored);
}
void TViewRelay::TransferProgress(int64_t done, int64_t total, const std::string& what) {
    if (TVdView* v = Live()) v->TransferProgress(done, total, what);
}
void TViewRelay::TransferEnded(const std::string& what) {
    if (TVdView* v = Live()) v->TransferEnded(what);
}

} // namespace vdp
