#pragma once
// Every command the program carries out from a link or a menu, in one table: its word (and, for
// "pl" and "layout", the word inside its value), what it does, where it is offered and whether it
// may run while the program is busy. TVdAdmin::DoCmd looks commands up here; pages and menus
// write their links with util/commandlink.h.
//
// A new command is a handler and a row in commandtable.cpp, and its link on the page or menu
// that offers it.

#include "util/commandlink.h"

#include <span>
#include <string>
#include <string_view>

namespace vdp {

class TVdAdmin;

// The page a link was clicked on: one the program builds whole (the intro, help and update pages,
// the menus, the add-to-playlist window), or one that shows song data, whose text comes from the
// update server and may carry links the program did not write.
enum TLinkPage {
    lpProgram,   // everything the program offers
    lpSongHead,  // recordings: Download, Play, add to a playlist
    lpSongBody,  // the song's texts and the layout editor
    lpPlaylists, // the playlists pane
};

// Where a command is offered besides the pages the program writes whole (which offer all), and
// whether it runs while busy.
enum TCommandFlags : unsigned {
    cfSongHead = 1,          // the song's head: its recordings
    cfSongBody = 2,          // the song's texts and the layout editor
    cfPlaylists = 4,         // the playlists pane
    cfEverywhere = 7,        // every page
    cfWhileBusy = 8,         // also while another operation runs (stopping one)
    cfRedrawsPlaylists = 16, // the playlists pane is drawn again after it (every "pl" word)
};

// How a row's Op picks out the command's value.
enum TOpMatch : unsigned char {
    omAnyValue, // the word alone decides ("song=12")
    omExact,    // the value's word before an "@" ("pl=open@token")
    omPrefix,   // the value begins with it ("layout=font+1")
};

struct TCommandCall {
    TVdAdmin& Admin;
    // What follows the "=" (for omExact rows, what follows the "@").
    std::string Value;
    TKeyModifiers Keys;
};

struct TCommand {
    const char* Word;
    const char* Op; // "" for omAnyValue rows
    TOpMatch Match;
    void (*Run)(const TCommandCall& call);
    unsigned Flags;

    bool OfferedOn(TLinkPage page) const;
    // The command's link, "cmd:word=op@value" and the like.
    std::string Link(std::string_view value = {}) const;
};

std::span<const TCommand> Commands();
// The row for a link's word and value; nullptr for a command the program does not have.
const TCommand* FindCommand(std::string_view word, std::string_view value);

} // namespace vdp
