/*
 * Turns one controller notification into up to two synchronous view calls. Every method wraps its
 * arguments in a lambda and leaves muting, unset views and order to Each. The lambdas capture by
 * reference, which holds because Each runs them before the method returns and keeps no copy.
 */
#include "controller/view.h"

namespace vdp {

// The mute flag is tested once, on entry: if the window's handler mutes the relay, the listener
// still hears this call.
void TViewRelay::UpgradeNow() {
    Each([&](TVdView& v) { v.UpgradeNow(); });
}
void TViewRelay::AppStatusChanged(TAppStatus status) {
    Each([&](TVdView& v) { v.AppStatusChanged(status); });
}
void TViewRelay::SongsChanged() {
    Each([&](TVdView& v) { v.SongsChanged(); });
}
void TViewRelay::ShowPage(const std::string& html) {
    Each([&](TVdView& v) { v.ShowPage(html); });
}
void TViewRelay::CaptionChanged(const std::string& caption, const std::string& appTitle) {
    Each([&](TVdView& v) { v.CaptionChanged(caption, appTitle); });
}
void TViewRelay::BusyChanged(bool busy) {
    Each([&](TVdView& v) { v.BusyChanged(busy); });
}
void TViewRelay::PlaylistsChanged() {
    Each([&](TVdView& v) { v.PlaylistsChanged(); });
}
void TViewRelay::SongPageChanged() {
    Each([&](TVdView& v) { v.SongPageChanged(); });
}
void TViewRelay::PlayStatusChanged(TPlayStatus status) {
    Each([&](TVdView& v) { v.PlayStatusChanged(status); });
}
void TViewRelay::ButtonsChanged() {
    Each([&](TVdView& v) { v.ButtonsChanged(); });
}
void TViewRelay::DownloadQueueChanged(int length) {
    Each([&](TVdView& v) { v.DownloadQueueChanged(length); });
}
void TViewRelay::DownloadQueued(const TVdMedia& media) {
    Each([&](TVdView& v) { v.DownloadQueued(media); });
}
void TViewRelay::DownloadStarted(const TVdMedia& media) {
    Each([&](TVdView& v) { v.DownloadStarted(media); });
}
void TViewRelay::DownloadEnded(const TVdMedia& media, bool stored) {
    Each([&](TVdView& v) { v.DownloadEnded(media, stored); });
}
// A total of -1 passes through unchanged, so a view must test for it before working out a
// percentage.
void TViewRelay::TransferProgress(int64_t done, int64_t total, const std::string& what) {
    Each([&](TVdView& v) { v.TransferProgress(done, total, what); });
}
void TViewRelay::TransferEnded(const std::string& what) {
    Each([&](TVdView& v) { v.TransferEnded(what); });
}
// The base class gives this, PlayFailed and Notice empty bodies: without an override here the call
// would still compile but reach no view.
void TViewRelay::SongDataUpdateEnded(int received, bool failed) {
    Each([&](TVdView& v) { v.SongDataUpdateEnded(received, failed); });
}

void TViewRelay::PlayFailed(const TVdMedia& media, const std::string& reason) {
    Each([&](TVdView& v) { v.PlayFailed(media, reason); });
}

void TViewRelay::Notice(const std::string& text) {
    Each([&](TVdView& v) { v.Notice(text); });
}

} // namespace vdp
