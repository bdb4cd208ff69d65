#pragma once
// A controller in a temporary home, as the window would drive it: a scripted platform, the fake
// audio library, the scripted HTTP client, a small shipped song database, and every
// notification recorded.
//
//     TAdminFixture f;                    // the songs of DefaultSongs() are shipped
//     f.Http.Answer(url, 200, "ID3...");  // what the network answers
//     TVdAdmin& admin = f.Start();        // first start: folders, vd.db, setup.db
//     admin.DoCmd("cmd:Play=" + token);
//     f.Notes                              // the notifications, in the order sent
//     f.Restart();                        // the controller ends (saving) and starts again

#include "controller/vdadmin.h"
#include "support/fakeaudio.h"
#include "support/fakehttp.h"
#include "support/fakeplatform.h"
#include "support/recordingview.h"
#include "support/tempdir.h"

#include <memory>
#include <string>
#include <vector>

namespace vdp::test {

class TAdminFixture {
public:
    TAdminFixture();
    ~TAdminFixture();

    // Writes a song database with these songs (name, lyrics, translation) as the shipped one.
    struct TSongSpec {
        std::string Name, Lyrics, English;
        std::vector<std::string> Urls; // recordings
    };
    static std::vector<TSongSpec> DefaultSongs();
    void ShipSongs(const std::vector<TSongSpec>& songs);

    TVdAdmin& Start();
    // A controller over the same home, audio and HTTP for a window to own (the window hands it
    // its notifications; Admin stays empty).
    std::unique_ptr<TVdAdmin> NewController();
    // Ends the controller as the window's close would (CloseQuery, then destruction).
    void Close();
    TVdAdmin& Restart();

    // Puts a file where the recording's download would go, so it counts as downloaded.
    void PlaceRecording(TVdMedia* media);
    TVdSong* Song(const std::string& name);
    std::vector<TNoteKind> Codes() const { return View.Codes(); }

    TTempDir Home;
    TFakePlatform Platform;
    // The controllers' desktop instead of Platform, when set (not owned).
    TPlatform* Desktop = nullptr;
    std::shared_ptr<TFakeAudioState> Audio = std::make_shared<TFakeAudioState>(Platform);
    // Every transfer of the controllers started from here, unless RealHttp.
    TFakeHttpClient Http;
    // The controller gets the libcurl client instead, for tests against real servers.
    bool RealHttp = false;
    std::unique_ptr<TVdAdmin> Admin;
    TRecordingView View;
    std::vector<TNote>& Notes = View.Notes;
    TVdPaths Paths;
};

} // namespace vdp::test
