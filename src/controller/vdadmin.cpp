// The controller's life cycle: folders, documents, player; start-up checks and shutdown order.

#include "controller/vdadmin.h"

#include "net/updater.h"
#include "platform/platform.h"
#include "util/dates.h"
#include "util/exepath.h"
#include "util/files.h"
#include "util/strutil.h"

#include <cstdlib>

namespace vdp {

TVdAdmin* Admin = nullptr;

namespace {

// A database smaller than this is a failed download or a damaged file.
constexpr int64_t MinDataFileSize = 1000000;

std::u16string EnvFolder(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? DirSlash(Utf8ToUtf16(v)) : std::u16string();
}

// Moves a document that cannot be read out of the way (kept for the user) and says where.
void SetAside(const std::u16string& fileName, const std::string& what) {
    const std::u16string aside = fileName + u".damaged-" + Utf8ToUtf16(YYYYMMDDHHMMSS("-"));
    if (!RenameFile_W(fileName, aside)) DeleteFile_W(fileName);
    Platform().ShowMessage("The " + what + " could not be read and was set aside as\n" + Utf16ToUtf8(aside) +
                           "\n\nVeladrin Player starts with " +
                           (what == "song database" ? "the database it came with." : "default settings."));
}

} // namespace

TVdPaths DefaultPaths() {
    TVdPaths paths;
    paths.AppSupport = EnvFolder("XDG_DATA_HOME");
    if (paths.AppSupport.empty()) {
        std::u16string home = EnvFolder("HOME");
        if (!home.empty()) paths.AppSupport = home + u".local/share/";
    }
    paths.ShippedDb = ExeDir() + u"../share/veladrin-player/vd.db";
    paths.ProgramDir = ExeDir();
    return paths;
}

TVdAdmin::TVdAdmin(const TVdPaths& paths, std::unique_ptr<TAudioLibrary> audio) : FPaths(paths) {
    Player = std::make_unique<TUos>(std::move(audio));
    InitStuff();
    Admin = this;

    Data = std::make_unique<TVdData>();
    try {
        Data->Load(DataFileName());
    } catch (const std::exception&) {
        SetAside(DataFileName(), "song database");
        CopyFile_W(FPaths.ShippedDb, DataFileName());
        try {
            Data->Load(DataFileName());
        } catch (const std::exception&) {
            Data->ClearData();
        }
    }

    Setup = std::make_unique<TVdSetup>();
    try {
        Setup->Load(SetupFileName());
    } catch (const std::exception&) {
        SetAside(SetupFileName(), "settings file");
        Setup->ClearData();
    }
    Setup->Admin = this;
    Setup->Name = "VdpSetup";
    Setup->Playlists()->Ensure1();
    HistoryLoad();
}

TVdAdmin::~TVdAdmin() {
    ErrorList.Clear();
    SessionSave();
    PlaylistItems.Clear();
    Setup->SaveQuiet();
    Setup.reset();
    Data.reset();
    Player.reset();
    if (Admin == this) Admin = nullptr;
}

void TVdAdmin::InitStuff() {
    for (const std::u16string& dir : {DirVdp(), DirData(), DirMedia()})
        if (!DirExists_W(dir)) ForceDirectories_W(dir);
    SetMediaDir(DirMedia());
    Player->OnStatus = [this](TUos& sender) { UOSOnStatus(sender); };

    const std::u16string db = DataFileName();
    if (GetFileSize_W(db) < MinDataFileSize) DeleteFile_W(db);
    if (!FileExists_W(db)) CopyFile_W(FPaths.ShippedDb, db);
}

void TVdAdmin::CloseQuery() {
    Setup->ControlsSave();
    Stop(true);
    Closing = true;
    AppStatus = asClosing;
}

std::u16string TVdAdmin::DirVdp() const {
    return FPaths.AppSupport + u"Veladrin Player/";
}
std::u16string TVdAdmin::DirData() const {
    return DirVdp() + u"data/";
}
std::u16string TVdAdmin::DirMedia() const {
    return DirVdp() + u"media/";
}
std::u16string TVdAdmin::DataFileName() const {
    return DirData() + u"vd.db";
}
std::u16string TVdAdmin::SetupFileName() const {
    return DirData() + u"setup.db";
}

} // namespace vdp
