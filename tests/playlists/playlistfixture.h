#pragma once
// A started controller with six one-line songs (n0001 has two recordings, n0006 none, the
// others one each), driven through the playlist pane's links as the window would.

#include "support/adminfixture.h"

#include "util/files.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vdp::test {

inline std::vector<TAdminFixture::TSongSpec> PlaylistSongs() {
    const std::string base = "http://127.0.0.1:8080/audio/";
    return {
        {"n0001", "Alpha song", "Alpha", {base + "0001/a.mp3", base + "0001/b.mp3"}},
        {"n0002", "Bravo song", "Bravo", {base + "0002/b.mp3"}},
        {"n0003", "Charlie song", "Charlie", {base + "0003/c.mp3"}},
        {"n0004", "Delta song", "Delta", {base + "0004/d.mp3"}},
        {"n0005", "Echo song", "Echo", {base + "0005/e.mp3"}},
        {"n0006", "Foxtrot song", "Foxtrot", {}},
    };
}

class PlaylistTest : public ::testing::Test {
protected:
    PlaylistTest() {
        F.ShipSongs(PlaylistSongs());
        A = &F.Start();
    }

    void Restart() { A = &F.Restart(); }

    TVdSong* Song(const std::string& name) { return F.Song(name); }
    // Recording `index` of song n000<number>.
    TVdMedia* Media(int number, int index = 0) {
        return Song("n000" + std::to_string(number))->GetMedia(index);
    }
    // The same, downloaded.
    TVdMedia* Local(int number, int index = 0) {
        TVdMedia* media = Media(number, index);
        F.PlaceRecording(media);
        return media;
    }
    void Forget(TVdMedia* media) { DeleteFile_W(media->FileNameW(false)); }

    TVdPlaylists& Lists() { return *A->Setup().Playlists(); }
    TVdPlaylist* Fav() { return Lists().GetPlaylist(0); }
    TVdPlaylist* Make(const std::u16string& title) { return Lists().CreatePlaylist(title); }
    // A playlist holding these recordings, downloaded first.
    TVdPlaylist* Filled(TVdPlaylist* playlist, const std::vector<TVdMedia*>& media) {
        for (TVdMedia* m : media) {
            F.PlaceRecording(m);
            playlist->AddSong(m);
        }
        return playlist;
    }

    // The pane's link "cmd:pl=word@token".
    int32_t Pl(const std::string& word, const TXMLNode* target = nullptr) {
        return A->DoCmd("cmd:pl=" + word + (target ? "@" + target->MyInstance() : std::string()));
    }

    static std::vector<std::string> Names(TVdPlaylist* playlist) {
        std::vector<std::string> names;
        for (int i = 0; i < playlist->EntryCount(); ++i)
            names.push_back(playlist->Entry(i)->Name());
        return names;
    }
    static std::vector<std::string> Titles(TVdPlaylists& lists) {
        std::vector<std::string> titles;
        for (int i = 0; i < lists.Count(); ++i)
            titles.push_back(lists.GetPlaylist(i)->Titles());
        return titles;
    }
    static std::string Path(const TVdMedia* media) { return Utf16ToUtf8(media->FileNameW(false)); }

    // The settings file as it is on disk, read back in either form.
    std::unique_ptr<TCompressedXmlFile> SavedSetup() {
        auto file = std::make_unique<TCompressedXmlFile>();
        file->Load(A->SetupFileName());
        return file;
    }
    bool SavedCompressed() {
        const std::string bytes = FileToString(A->SetupFileName());
        return bytes.size() > 2 && uint8_t(bytes[0]) == 0x78 && uint8_t(bytes[1]) == 0x01;
    }

    TAdminFixture F;
    TVdAdmin* A = nullptr;
};

} // namespace vdp::test
