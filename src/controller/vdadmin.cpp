// The controller's life cycle (folders, documents, parts; start-up checks and shutdown order),
// its status, and the pages it builds for the window.

#include "controller/vdadmin.h"

#include "audio/audiolib.h"
#include "controller/datafiles.h"
#include "net/manifest.h"
#include "platform/platform.h"
#include "util/buildconfig.h"
#include "util/exepath.h"
#include "util/files.h"
#include "util/strutil.h"
#include "xmlstore/streams.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace vdp {

namespace {

// An unset and an empty variable both give an empty string, so callers need only test empty().
// They append to the result directly, so it has to end in a slash.
std::u16string EnvFolder(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? DirSlash(Utf8ToUtf16(v)) : std::u16string();
}

} // namespace

TVdPaths DefaultPaths() {
    TVdPaths paths;
    paths.AppSupport = EnvFolder("XDG_DATA_HOME");
    // With XDG_DATA_HOME unset or empty and HOME at /home/u, this becomes /home/u/.local/share/,
    // and the data folder /home/u/.local/share/Veladrin Player/data/.
    if (paths.AppSupport.empty()) {
        std::u16string home = EnvFolder("HOME");
        if (!home.empty()) paths.AppSupport = home + u".local/share/";
    }
    paths.ShippedDb = ExeDir() + u"../share/veladrin-player/vd.db";
    paths.ProgramDir = ExeDir();
    paths.UpdateServer = config::UpdateUrl;
    paths.UpdateKeys = TrustedUpdateKeys(paths.ProgramDir);
    return paths;
}

TVdAdmin::TVdAdmin(TPlatform& platform, const TVdPaths& paths, std::unique_ptr<TAudioLibrary> audio,
                   std::unique_ptr<THttpClient> http, std::unique_ptr<TSongsPreload> preload)
    : FPlatform(platform), FPaths(paths), FPreload(std::move(preload)) {
    // The parent folder comes first in the list. All three must be there before the lock is taken,
    // because the lock file lives in the data folder.
    for (const std::u16string& dir : {DirVdp(), DirData(), DirMedia()})
        if (!DirExists_W(dir)) ForceDirectories_W(dir);
    FDataLock = std::make_unique<TDataLock>(DirData());
    const std::string problem = FolderWriteProblem(DirData());
    // At most one of the two messages is shown: a folder that cannot be written outranks a lock
    // held elsewhere.
    if (!problem.empty())
        Tell("Veladrin Player cannot write to its data folder\n" + Utf16ToUtf8(DirData()) + "\n(" + problem +
             ").\n\nIt shows the songs it came with; settings, playlists, downloads and new songs cannot be "
             "kept until the folder can be written.");
    else if (!HasDataLock())
        Tell("Veladrin Player is already running with the data folder\n" + Utf16ToUtf8(DirData()) +
             "\n\nThis window shows the songs, but nothing changed in it is kept (settings, playlists, "
             "new songs): only the program that runs first writes the data folder.");
    LoadDocuments(problem.empty(), HasDataLock());

    FHttp = http ? std::move(http) : std::make_unique<TCurlHttpClient>();
    // The parts below keep references to the documents, the view and each other, so the order of
    // creation matters: documents, then server, then the parts that use it.
    FServer = std::make_unique<TServer>(*FSetup, FView, *FHttp, FPlatform, FPaths.UpdateServer,
                                        [this] { return FClosing; });
    FPlayback = std::make_unique<TPlaybackSession>(std::move(audio), FView, *FSetup, FPlatform);
    FPlayback->OnShowSong = [this](TVdSong* song) { ViewSong(song); };
    FPlayback->OnCaption = [this] { UpdateFormCaption(); };
    FDownloads = std::make_unique<TDownloadQueue>(FView, *FServer, DirData() + u"_last_error.dat");
    FSongDataUpdate = std::make_unique<TSongDataUpdate>(*FData, FView, *FServer);
    // A status other than asUpdating ends the run before its next page, so DoUpdate has to set
    // asUpdating before it calls Run.
    FSongDataUpdate->Stopped = [this] { return FClosing || FAppStatus != asUpdating; };
    FSongDataUpdate->BeforeMerge = [this] { ForgetRecordings(); };
    FProgramUpdate = std::make_unique<TProgramUpdate>(FView, *FServer, FPaths.ProgramDir,
                                                      DirData() + u"LastError.txt", FPaths.UpdateKeys);
    FHistory.Load(FSetup->Val("History", ""));
}

// A document that cannot be read whole is set aside and the program starts with the shipped
// database or default settings: a part of it would be saved over the file at exit. Loads raise
// for that (std::exception covers EDocumentDamaged, EXmlReadError and EFileStreamError); a read
// error kept on the document counts the same, should a load ever return with one.
void TVdAdmin::LoadDocuments(bool writable, bool locked) {
    const std::u16string db = DataFileName();
    // usable: the user's own file can be loaded. copied: that file is the shipped one, put there
    // just now, so a read started earlier can only have seen the shipped file.
    bool usable = false, copied = false;
    // A folder that cannot be written has been told about: the shipped songs are shown as they are.
    if (writable && locked)
        Tell(PrepareDatabase(db, FPaths.ShippedDb, usable, &copied));
    else if (writable)
        usable = FileExists_W(db); // the other program's songs, as they are
    // The songs read ahead, when that was this very file, or the shipped one that was just copied
    // into its place (a first start).
    const bool fromShipped = !usable || copied;
    // Take has to come before any document is created here, since no node may be made elsewhere
    // until the worker has finished. On a first start copied is true and the shipped path is asked
    // for; on a later start it is db.
    std::unique_ptr<TVdData> ahead = FPreload ? FPreload->Take(fromShipped ? FPaths.ShippedDb : db) : nullptr;
    if (ahead && usable && copied) ahead->TakeAsLoadedFrom(db);
    FPreload.reset();
    const bool readAhead = ahead != nullptr;
    FData = readAhead ? std::move(ahead) : std::make_unique<TVdData>();
    FData->SetMediaDir(DirMedia());
    try {
        // Songs read ahead skip the load and its error check, because Take hands over only a whole
        // read. A nullptr from it leads to the ordinary load here.
        if (!readAhead) {
            FData->Load(usable ? db : FPaths.ShippedDb);
            FData->ThrowIfReadError();
        }
    } catch (const std::exception&) {
        // Only the holder of the lock may move the damaged file away; PrepareDatabase then runs
        // again to fill the empty place and settles usable anew. Without the lock the file belongs
        // to another program, so it stays and the shipped songs are loaded instead.
        if (locked) {
            Tell(SetAside(db, "song database", "the database it came with"));
            Tell(PrepareDatabase(db, FPaths.ShippedDb, usable));
        } else {
            usable = false;
        }
        try {
            FData->Load(usable ? db : FPaths.ShippedDb);
            FData->ThrowIfReadError();
        } catch (const std::exception&) {
            // When the second load fails too, the program starts with no songs rather than with
            // part of them.
            FData->ClearData();
        }
    }
    // Saves go to the user's copy, also when the songs came from the shipped one.
    FData->FileName = db;

    FSetup = std::make_unique<TVdSetup>();
    FSetup->UsePlatform(FPlatform);
    const std::u16string setup = SetupFileName();
    try {
        // Something at this path that is not a file takes the same way out as damaged settings. An
        // exception from exists itself also ends in the handler below.
        if (std::filesystem::exists(Utf16ToUtf8(setup)) && !FileExists_W(setup))
            throw EFileStreamError("not a file");
        FSetup->Load(setup);
        FSetup->ThrowIfReadError();
    } catch (const std::exception&) {
        if (locked) Tell(SetAside(setup, "settings file", "default settings"));
        FSetup->ClearData();
        FSetup->FileName = setup;
    }
    // Saves would fail one after the other; the user knows why already.
    if (!writable) FSetup->SaveFailureTold();
    // FData is looked up at each call, so the settings must not outlive the song database; the
    // destructor resets them in that order.
    FSetup->SongsSource = [this] { return FData->Songs(); };
    FSetup->OnPlaylistsChanged = [this] { FView.PlaylistsChanged(); };
    FSetup->SetName("VdpSetup");
    // What another program writes into them while this one runs is never written over.
    FData->KeepOthersChanges = FSetup->KeepOthersChanges = true;
    // The program holding the lock owns the files: documents without a file name are never saved.
    if (!locked) {
        // This has to stay after the loads and the assignments above, which give both documents a
        // file name again.
        FData->FileName.clear();
        FSetup->FileName.clear();
    }
    FSetup->Playlists()->Ensure1();
}

// Because an empty message shows nothing, the results of PrepareDatabase and SetAside can be
// passed in unchecked.
void TVdAdmin::Tell(const std::string& message) {
    if (!message.empty()) FPlatform.ShowMessage(message);
}

void TVdAdmin::PaceDownloads() {
    FDownloads->PaceDownloads([this] { return FClosing; });
}

// Each step does one piece of work and schedules the next until PrepareSearch returns true. The
// flag keeps a second call from starting a parallel chain while a step is waiting.
void TVdAdmin::PrepareSearchInSteps() {
    if (FPreparingSearch) return;
    FPreparingSearch = true;
    std::weak_ptr<TVdAdmin*> alive = FAlive;
    FPlatform.RunLater(0, [alive] {
        const auto admin = alive.lock();
        if (!admin) return;
        TVdAdmin& self = **admin;
        // Cleared before the next step is asked for; otherwise that call would return at once and
        // the chain would end after one step.
        self.FPreparingSearch = false;
        if (!self.FClosing && !self.FData->PrepareSearch(200)) self.PrepareSearchInSteps();
    });
}

TVdAdmin::~TVdAdmin() {
    FDownloads->ForgetFailures();
    // The session is recorded while the parts still exist and before the settings are written, so
    // that this save can include it.
    SessionSave();
    FPlayback->ClearMediaList();
    FSetup->SaveQuiet();
    // The parts point into the documents: they go first.
    FProgramUpdate.reset();
    FSongDataUpdate.reset();
    FDownloads.reset();
    FPlayback.reset();
    // FHttp and FView are not reset here: they are members, destroyed after this body, and so
    // outlast the parts that refer to them.
    FServer.reset();
    FSetup.reset();
    FData.reset();
}

bool TVdAdmin::CloseQuery() {
    FSetup->ControlsSave();
    FSetup->ResumeSave(ResumePoint());
    std::string reason;
    // Saving comes before anything is shut down, so when the user answers no, playback goes on and
    // FClosing is still false.
    if (!FSetup->TrySave(reason)) {
        if (!Confirm("Your settings could not be saved to\n" + Utf16ToUtf8(SetupFileName()) + "\n(" + reason +
                     ").\n\nClose Veladrin Player anyway? The changes since the last save would be lost."))
            return false;
        // Told and answered: the saves that follow at the end stay quiet.
        FSetup->SaveFailureTold();
    }
    // Playback stops before the view is muted, so the window still hears of it. FClosing then
    // tells the server, the download pacing and the search steps to end.
    Stop(true);
    FClosing = true;
    FView.Mute();
    // Set directly, without SetAppStatus, as the window is to hear nothing more. It also makes a
    // running song update stop before its next page.
    FAppStatus = asClosing;
    return true;
}

// A free function, so the path can be worked out from the paths alone, before a controller exists;
// DirData uses it too, which keeps both the same.
std::u16string DataFolderOf(const TVdPaths& paths) {
    return paths.AppSupport + u"Veladrin Player/data/";
}

std::u16string TVdAdmin::DirVdp() const {
    return FPaths.AppSupport + u"Veladrin Player/";
}
std::u16string TVdAdmin::DirData() const {
    return DataFolderOf(FPaths);
}
std::u16string TVdAdmin::DirMedia() const {
    return DirVdp() + u"media/";
}
std::u16string DataFileOf(const TVdPaths& paths) {
    return DataFolderOf(paths) + u"vd.db";
}

std::u16string TVdAdmin::DataFileName() const {
    return DataFileOf(FPaths);
}
std::u16string TVdAdmin::SetupFileName() const {
    return DirData() + u"setup.db";
}

// ---------------------------------------------------------------- status

void TVdAdmin::SetAppStatus(TAppStatus status) {
    if (status == FAppStatus) return;
    // Stored before the window is told, so a view that asks for the status during the call gets
    // the new one.
    FAppStatus = status;
    FView.AppStatusChanged(status);
}

// Calls nest: on, on, off, off counts 1, 2, 1, 0, and the window hears only the first and the
// last. An off at zero is ignored, so the count never goes negative.
void TVdAdmin::Busy(bool on) {
    if (on) {
        if (FBusyCount == 0) FView.BusyChanged(true);
        ++FBusyCount;
    } else if (FBusyCount > 0) {
        if (--FBusyCount == 0) FView.BusyChanged(false);
    }
}

void TVdAdmin::UpdateFormCaption() {
    std::string caption = " Veladrin Player", title = "Veladrin Player";
    const TVdSong* song = nullptr;
    // A recording that plays or is paused decides the caption, even while another song is on
    // screen. With neither, the plain program name stays.
    if (IsPlaying(true) && FPlayback->PlayingMedia())
        song = FPlayback->PlayingMedia()->Song();
    else if (FSelSong)
        song = FSelSong;
    if (song) {
        const std::string t = song->Titles();
        caption = t + " - " + caption;
        title = "VDP - " + t;
    }
    FView.CaptionChanged(caption, title);
}

bool TVdAdmin::CanOpenMediaSong() const {
    // Also true when no song is selected, as on the intro page, since the playing song then
    // differs from nullptr.
    return !IsBusy() && FPlayback->PlayingMedia() && FPlayback->PlayingMedia()->Song() != FSelSong;
}

bool TVdAdmin::CanPlaylistMediaSong() const {
    return !IsBusy() && FPlayback->PlayingMedia();
}

// ---------------------------------------------------------------- pages

std::string TVdAdmin::SongHeadHTML() {
    if (!FSelSong) return {};
    TPageLayout page = FSetup->PageLayout();
    // The layout is a local copy, so the column count and the narrow style below affect this page
    // and leave the user's settings as they are.
    page.HeadColumns = FHeadColumns;
    return FSelSong->HTMLHead(page, *this);
}

std::string TVdAdmin::SongBodyHTML() {
    if (!FSelSong) return {};
    TPageLayout page = FSetup->PageLayout();
    if (FNarrowPage) page.Style = lsVertical;
    return FSelSong->HTMLBody(page, FSearchHighlight.empty() ? std::vector<TSearchMatch>()
                                                             : SearchMatches(*FSelSong, FSearchHighlight));
}

bool TVdAdmin::SetHeadColumns(int columns) {
    // A negative count means 0, one row: -2 becomes 0, and returns false if it was 0 already, so
    // the caller need not reload the page.
    columns = std::max(0, columns);
    if (columns == FHeadColumns) return false;
    FHeadColumns = columns;
    return true;
}

bool TVdAdmin::SetNarrowPage(bool narrow) {
    if (narrow == FNarrowPage) return false;
    FNarrowPage = narrow;
    return true;
}

bool TVdAdmin::SetSearchHighlight(const std::string& query) {
    const std::string trimmed = Trim(query);
    // Compared after trimming, so typing a space after a word does not count as a new search.
    if (trimmed == FSearchHighlight) return false;
    FSearchHighlight = trimmed;
    return true;
}

std::string TVdAdmin::PlaylistHTMLA() {
    TPlaylistPaneState state;
    state.PlayingPlaylist = FPlayback->PlayingPlaylist();
    state.PlayingMedia = FPlayback->PlayingMedia();
    state.Playing = FPlayback->IsPlaying(true);
    state.Loop = FSetup->GetLoopPlaylist();
    state.Shuffle = FSetup->GetShufflePlaylist();
    state.RepeatOne = FSetup->GetRepeatOne();
    state.Focus = FSetup->GetFocusPlaylist();
    // Captures this, and is meant for use only while AddHTML builds the lines below.
    state.PlayFailure = [this](const TVdMedia* media) { return FPlayback->PlayFailure(media); };
    std::vector<std::string> lines;
    FSetup->Playlists()->AddHTML(lines, state);
    std::string html;
    for (const std::string& line : lines)
        html += line + "\n";
    return html;
}

TDownloadStatus TVdAdmin::DownloadStatus(const TVdMedia& media) const {
    return FDownloads->Status(media);
}

bool TVdAdmin::DownloadFailed(const TVdMedia& media) const {
    return FDownloads->HasFailed(&media);
}

std::string TVdAdmin::FailureReason(const TVdMedia& media) const {
    return FDownloads->FailureReason(&media);
}

int32_t TVdAdmin::ResumeAt(const TVdMedia& media) const {
    return FPlayback->ResumeAt(&media);
}

std::string TVdAdmin::PlayFailure(const TVdMedia& media) const {
    return FPlayback->PlayFailure(&media);
}

TPlayStatus TVdAdmin::PlayStatusOf(const TVdMedia& media) const {
    // The session has one status, which belongs to the recording that plays or is paused; every
    // other recording gets plNone.
    return FPlayback->MediaIsPlaying(&media, true) ? FPlayback->PlayStatus() : plNone;
}

} // namespace vdp
