#pragma once
// The settings document (setup.db): song-page layout and style, text size, line height,
// playlist switches, window placement, last song, update server address; and the layout
// editor shown at the foot of the song page.

#include "util/geometry.h"
#include "xmlstore/xmlfile.h"

#include <string>
#include <vector>

namespace vdp {

class TVdAdmin;
class TVdPlaylists;

enum TLayoutStyle { lsHorizontal = 0, lsVertical = 1 };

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
};

class TVdSetup : public TCompressedXmlFile {
public:
    using TCompressedXmlFile::TCompressedXmlFile;

    TXMLNode* CreateNode(const std::string& name) override;

    // Back-reference to the controller (reaches the song database).
    TVdAdmin* Admin = nullptr;

    TLayoutStyle GetStyle() const;
    void SetStyle(TLayoutStyle style);
    std::string GetLayoutH() const;
    std::string GetLayoutV() const;
    void SetLayoutH(const std::string& layout);
    void SetLayoutV(const std::string& layout);
    std::string GetLayout() const;
    void SetLayout(const std::string& layout);
    int GetFontDelta() const;
    void SetFontDelta(int delta);
    void IncFontDelta(int step);
    static std::string FontDeltaTag(int delta);
    int GetLineH() const;
    bool GetShowLayout() const;
    void SetShowLayout(bool show);
    bool GetLoopPlaylist() const;
    void SetLoopPlaylist(bool on);
    bool GetFocusPlaylist() const;
    void SetFocusPlaylist(bool on);

    TVdPlaylists* Playlists();
    // The song database's "songs" node, through the controller; nullptr without one.
    TXMLNode* AllSongs();

    void LayoutOperation(const std::string& op);
    void LayoutHTML(std::vector<std::string>& lines) const;

    // Restores the controls' saved state and keeps them for ControlsSave.
    void ControlsLoad(const std::vector<TControl*>& controls);
    // Writes the kept controls' state into the document (not to disk).
    void ControlsSave();

    // The song on screen at the end ("ViewSong"); saved at once.
    void SongSave(const std::string& songId);
    // The song named by "ViewSong" when the database has it.
    TXMLNode* SongRecover();

    // Saves compressed; failures are reported to the user once, never raised.
    void SaveQuiet();

    // The base URL that relative server requests go to: the local test server when the
    // controller asks for it, else the "url" value when set, else the built-in update server.
    std::string APIURL() const;
    // The public key (base64 Ed25519) that downloaded programs must be signed with: the
    // "update_key" value when set, else the build's key, else the key file shipped beside the
    // program's data ("update-key.pub").
    std::string UpdateKey() const;

private:
    // Writes one direct child's value (creating the child), without saving.
    void Put(const std::string& name, const std::string& value);

    std::vector<TControl*> FControls;
    bool FSaveFailureShown = false;
};

// One control against its own node (the child named like the control). Edit boxes are only
// saved: ControlLoad leaves them alone.
void ControlLoad(TControl& control, TXMLNode& node);
void ControlSave(TControl& control, TXMLNode& node);

} // namespace vdp
