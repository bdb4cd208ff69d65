#pragma once
// The settings document (setup.db): song-page layout and style, text size, line height,
// playlist switches, window placement, last song, update server address; and the layout
// editor shown at the foot of the song page.

#include "playlists/vdplaylists.h"
#include "songs/songpage.h"
#include "util/geometry.h"
#include "xmlstore/xmlfile.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vdp {

// A window control whose state the settings keep. The window implements it for itself (a
// form), its check boxes and its search box (an edit box).
class TControl {
public:
    enum TKind { ckForm, ckCheckBox, ckEdit };
    virtual ~TControl() = default;
    virtual TKind Kind() const = 0;
    // The node name the state is kept under ("main_form", "edSearch", ...).
    virtual std::string ControlName() const = 0;
    // Forms.
    virtual TFormPlacement GetPlacement() const { return {}; }
    virtual void SetPlacement(const TFormPlacement&) {}
    // Check boxes.
    virtual bool GetChecked() const { return false; }
    virtual void SetChecked(bool) {}
    // Edit boxes (UTF-8).
    virtual std::string GetText() const { return {}; }
    virtual void SetText(const std::string&) {}
};

class TVdSetup : public TCompressedXmlFile, public TPlaylistsHost {
public:
    using TCompressedXmlFile::TCompressedXmlFile;

    TXMLNode* CreateNode(const std::string& name) override;

    // Where AllSongs finds the song database's "songs" node (set by the controller).
    std::function<TXMLNode*()> SongsSource;
    // Called when an entry was added to a playlist (set by the controller).
    std::function<void()> OnPlaylistsChanged;
    // The desktop that tells a failed save and that the playlists ask (not owned; set by the
    // controller). Until one is set, the headless platform answers: messages go to stderr and
    // questions are cancelled.
    void UsePlatform(TPlatform& platform) { FPlatform = &platform; }
    TPlatform& Platform() override;

    TLayoutStyle GetStyle() const;
    void SetStyle(TLayoutStyle style);
    std::string GetLayoutH() const;
    std::string GetLayoutV() const;
    void SetLayoutH(const std::string& layout);
    void SetLayoutV(const std::string& layout);
    std::string GetLayout() const;
    // How many texts the song page shows side by side: the horizontal layout's shown fields, 1
    // when the texts are one below another.
    size_t PageColumns() const;
    void SetLayout(const std::string& layout);
    int GetFontDelta() const;
    void SetFontDelta(int delta);
    void IncFontDelta(int step);
    int GetLineH() const;
    bool GetShowLayout() const;
    void SetShowLayout(bool show);
    // The player's loudness, 0 to 100 (100 when never set).
    int32_t GetVolume() const;
    void SetVolume(int32_t percent);
    bool GetLoopPlaylist() const;
    // The pages' text size in points (Ctrl++ and Ctrl+-), from LeastTextSize to MostTextSize;
    // DefaultTextSize when never set.
    static constexpr int LeastTextSize = 7, DefaultTextSize = 10, MostTextSize = 28;
    int GetTextSize() const;
    void SetTextSize(int points);
    // The window's colours: "light", "dark", or anything else (stored empty) to follow the desktop.
    std::string GetTheme() const;
    void SetTheme(const std::string& theme);
    void SetLoopPlaylist(bool on);
    // A playing playlist goes through its entries in a random order (a new one each round).
    bool GetShufflePlaylist() const;
    void SetShufflePlaylist(bool on);
    // A recording that plays to its end starts again (in a playlist too, until Next or Stop).
    bool GetRepeatOne() const;
    void SetRepeatOne(bool on);
    bool GetFocusPlaylist() const;
    void SetFocusPlaylist(bool on);

    TVdPlaylists* Playlists();
    // The song database's "songs" node, through SongsSource; nullptr without one.
    TXMLNode* AllSongs() override;
    void PlaylistsChanged() override;
    void SaveFailed(const std::string& reason) override;

    void LayoutOperation(const std::string& op);
    void LayoutHTML(std::vector<std::string>& lines) const;
    // What a song page is laid out by: style, fields, text size, line height and the editor.
    TPageLayout PageLayout() const;

    // Restores the controls' saved state and keeps them for ControlsSave.
    void ControlsLoad(const std::vector<TControl*>& controls);
    // Writes the kept controls' state into the document (not to disk).
    void ControlsSave();

    // The song on screen at the end ("ViewSong"); saved at once.
    void SongSave(const std::string& songId);
    // The recording that played or was paused at close, and where: "<song>/<recording index>/<ms>";
    // empty when nothing was playing. Saved with the next save.
    void ResumeSave(const std::string& point) { Put("Resume", point); }
    std::string ResumePoint() const { return Val("Resume", ""); }
    // The song named by "ViewSong" when the database has it.
    TXMLNode* SongRecover();

    // Saves compressed; true when written. A failure is never raised: it is told to the user,
    // once until a save succeeds again.
    bool SaveQuiet();
    // Saves compressed and tells nobody; false with the reason when it failed.
    bool TrySave(std::string& reason);
    // The user already knows saves fail: they stay quiet until one succeeds again.
    void SaveFailureTold() { FSaveFailureShown = true; }

    // The base URL that relative server requests go to: the local test server when asked for,
    // else the "url" value when set, else `builtIn` (the update server).
    std::string APIURL(bool useTestServer, const std::string& builtIn) const;

private:
    // Writes one direct child's value (creating the child), without saving.
    void Put(const std::string& name, const std::string& value);

    std::vector<TControl*> FControls;
    bool FSaveFailureShown = false;
    TPlatform* FPlatform = nullptr;
    std::unique_ptr<THeadlessPlatform> FHeadless;
};

// One control against its own node (the child named like the control).
void ControlLoad(TControl& control, TXMLNode& node);
void ControlSave(TControl& control, TXMLNode& node);

} // namespace vdp
