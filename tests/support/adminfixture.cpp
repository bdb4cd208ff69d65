/*
 * Saves a song database under a temporary home as the shipped one, then creates controllers over
 * that home. The files, the audio state and the scripted HTTP client belong to the fixture, so
 * they carry over when Close ends one controller and Start makes the next.
 */
#include "support/adminfixture.h"

#include "util/files.h"
#include "util/strutil.h"

namespace vdp::test {

TAdminFixture::TAdminFixture() {
    Paths.AppSupport = Utf8ToUtf16(Home.Dir() + "home/");
    Paths.ShippedDb = Utf8ToUtf16(Home.Dir() + "shipped/vd.db");
    Paths.ProgramDir = Utf8ToUtf16(Home.Dir() + "program/");
    ForceDirectories_W(Paths.ProgramDir); // the running program's folder is there
    ShipSongs(DefaultSongs());
}

TAdminFixture::~TAdminFixture() {
    // Members are destroyed in reverse order of declaration, so View would go before Admin; the
    // reset ends the controller while its view still exists.
    Admin.reset();
}

std::vector<TAdminFixture::TSongSpec> TAdminFixture::DefaultSongs() {
    return {
        {"n0001",
         "Amar praner bhalobasa\r\nchole jay dure",
         "My heart's love\r\ngoes far away",
         {"http://127.0.0.1:8080/audio/0001/One%20A.mp3", "http://127.0.0.1:8080/audio/0001/One%20B.mp3"}},
        {"n0002",
         "Ogo tumi kotha\r\nami ekhane",
         "O where are you",
         {"http://127.0.0.1:8080/audio/0002/Two.mp3"}},
        {"n0003", "Phuler mala\r\ngeye jai", "Garland of flowers", {}},
    };
}

void TAdminFixture::ShipSongs(const std::vector<TSongSpec>& songs) {
    TVdData db("vd");
    for (const auto& spec : songs) {
        TXMLNode* song = db.Songs()->AddNewNode(spec.Name);
        song->AddNewNode("r", spec.Lyrics);
        song->AddNewNode("e", spec.English);
        TXMLNode* mm = song->AddNewNode("mm");
        for (const auto& url : spec.Urls) {
            TXMLNode* mf = mm->AddNewNode("mf");
            mf->AddNewNode("u", url);
            mf->AddNewNode("g", "P");
        }
    }
    db.FileName = Paths.ShippedDb;
    db.Save();
}

TVdAdmin& TAdminFixture::Start() {
    Admin = NewController();
    Admin->SetView(&View);
    return *Admin;
}

std::unique_ptr<TVdAdmin> TAdminFixture::NewController() {
    // The audio library and HTTP client made here work on the fixture's own Audio and Http, so the
    // fixture must outlive the controller. End calls go to Platform even when Desktop is set,
    // because Audio was bound to it.
    return std::make_unique<TVdAdmin>(Desktop ? *Desktop : Platform, Paths,
                                      std::make_unique<TFakeAudioLibrary>(Audio),
                                      RealHttp ? nullptr : Http.Borrow());
}

void TAdminFixture::Close() {
    if (!Admin) return;
    Admin->CloseQuery();
    Admin.reset();
}

TVdAdmin& TAdminFixture::Restart() {
    Close();
    // Clearing after Close also drops what was sent while closing; the audio log and the HTTP
    // requests stay.
    Notes.clear();
    return Start();
}

void TAdminFixture::PlaceRecording(TVdMedia* media) {
    StringToFile("ID3 fake mp3", media->FileNameW(false));
}

TVdSong* TAdminFixture::Song(const std::string& name) {
    // Null while Admin is empty, as before Start and after Close.
    return Admin ? Admin->FindSong(name) : nullptr;
}

} // namespace vdp::test
