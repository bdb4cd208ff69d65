#include "tool_update.h"

#include "audio/audiolib.h"
#include "controller/vdadmin.h"
#include "net/fetch.h"
#include "platform/platform.h"
#include "util/strutil.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace vdp {
namespace {

namespace fs = std::filesystem;

// The update plays nothing: a library that never loads keeps the player quiet.
class TNoAudioLibrary : public TAudioLibrary {
public:
    bool Load() override { return false; }
    void Unload() override {}
    TOpenResult Open(const std::string&) override { return TOpenResult::NoPlayer; }
    bool StartOutput() override { return false; }
    void OnEnd(std::function<void()>) override {}
    int32_t SampleRate() const override { return 0; }
    int64_t LengthSamples() const override { return 0; }
    int64_t PositionSamples() override { return 0; }
    void Seek(int64_t) override {}
    void Play() override {}
    void Pause() override {}
    void Resume() override {}
    void Stop() override {}
    void SetVolume(float) override {}
    std::string LastError() const override { return {}; }
};

// A private home for the controller, removed with everything in it.
class THome {
public:
    THome() {
        std::string pattern = (fs::temp_directory_path() / "vdp-update-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        FPath = pattern;
    }
    ~THome() {
        std::error_code error;
        fs::remove_all(FPath, error);
    }
    std::string Dir() const { return FPath.string() + "/"; }

private:
    fs::path FPath;
};

// Keeps the last page the update showed.
class TPageKeeper : public TSilentView {
public:
    explicit TPageKeeper(std::string& page) : FPage(page) {}
    void ShowPage(const std::string& html) override { FPage = html; }

private:
    std::string& FPage;
};

// The number of songs in `db`. A database that cannot be read to its end is refused: the
// update must never turn it into one holding only what the server sends.
int CheckedSongCount(const std::string& db) {
    TVdData data;
    try {
        data.Load(Utf8ToUtf16(db));
    } catch (const std::exception& e) {
        throw std::runtime_error(db + ": the song database is damaged (" + e.what() +
                                 "); it was left as it is");
    }
    if (data.ReadError())
        throw std::runtime_error(db + ": the song database is damaged (" + data.ReadErrorText() +
                                 "); it was left as it is");
    return data.Songs()->Count();
}

} // namespace

TUpdateResult RunSongDataUpdate(const std::string& db, const std::string& url) {
    std::error_code error;
    if (!fs::is_regular_file(db, error)) throw std::runtime_error(db + ": no such file");
    const int songs = CheckedSongCount(db);
    THome home;
    // The controller starts from a copy of its shipped database, which `db` stands in for.
    // No program update here, so no trusted keys.
    TVdPaths paths{Utf8ToUtf16(home.Dir()), Utf8ToUtf16(fs::absolute(db).string()), u"", url, {}};
    TUpdateResult result{"", true};
    {
        TPageKeeper view(result.Page); // outlives the controller
        THeadlessPlatform desktop;
        TVdAdmin admin(desktop, paths, std::make_unique<TNoAudioLibrary>());
        admin.SetView(&view);
        if (admin.Data().Songs()->Count() != songs)
            throw std::runtime_error(
                db + ": the song database could not be loaded as it is; it was left as it is");
        const int32_t startRN = admin.Data().GetRN();
        admin.DoCmd(CommandHref("update", "vd.xml"));
        result.Failed = result.Page.find("Error:") != std::string::npos ||
                        result.Page.find("<h2>Update complete</h2>") == std::string::npos;
        // Only what arrived is worth writing back. Written through a temporary file: `db` is
        // either the old or the whole new database.
        if (admin.Data().GetRN() > startRN) {
            admin.Data().FileName = Utf8ToUtf16(db);
            admin.Data().TCompressedXmlFile::Save();
        }
    }
    return result;
}

} // namespace vdp
