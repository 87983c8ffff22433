#pragma once
// The change hints: what a CGlobal::NotifyChange call tells every listener
// (the project tree, the properties host, the DVD map and the menu, track
// and play-list editors) about the change just made, and the parameters
// that say more. Every sender and receiver names them from here.
//
// A hint is one bit, so that a listener can keep a mask of the hints it
// follows (the properties host's panes do). Tracks, menus and play lists
// have six hints each in the same order: added, removed, renamed, changed,
// selected (a new current object: neither modified nor an undo step) and
// renumbered (the list was reordered: every name may have changed). Unless
// said otherwise the parameter of a kind's hint is the object's index in
// its list: the new object's, the removed one's (as it was), the renamed
// one's, the one to select, or, after a renumbering, the one to select.
// CGlobal treats REFRESH, MEDIA_READ_AGAIN and the three selections
// specially (see NotifyChange); every other hint marks the document modified
// and takes an undo step.

#include "platform/mfc/WinTypes.h"

class CObject;

struct ChangeHint {
    /// Everything may have changed (open, new, undo, redo, the wizard):
    /// every listener shows the project again. It neither marks the
    /// document modified nor takes an undo step. Parameter 0.
    static constexpr UINT REFRESH = 1;

    static constexpr UINT TRACK_ADDED = 2;
    static constexpr UINT TRACK_REMOVED = 4;
    static constexpr UINT TRACK_RENAMED = 8;
    /// A property of the current track changed; TrackChange names the part
    /// when the parameter is one of its values.
    static constexpr UINT TRACK_CHANGED = 16;
    static constexpr UINT TRACK_SELECTED = 32;
    static constexpr UINT TRACKS_RENUMBERED = 64;

    static constexpr UINT MENU_ADDED = 128;
    static constexpr UINT MENU_REMOVED = 256;
    static constexpr UINT MENU_RENAMED = 512;
    /// The current menu or its items changed; MenuChange names the part
    /// when the parameter is one of its values.
    static constexpr UINT MENU_CHANGED = 1024;
    static constexpr UINT MENU_SELECTED = 2048;
    static constexpr UINT MENUS_RENUMBERED = 4096;

    static constexpr UINT PLAYLIST_ADDED = 8192;
    static constexpr UINT PLAYLIST_REMOVED = 0x4000;
    static constexpr UINT PLAYLIST_RENAMED = 0x8000;
    /// A play list's entries or target changed (parameter its index, or 0).
    static constexpr UINT PLAYLIST_CHANGED = 0x10000;
    static constexpr UINT PLAYLIST_SELECTED = 0x20000;
    static constexpr UINT PLAYLISTS_RENUMBERED = 0x40000;

    /// The project (the disc) was renamed. Parameter 0.
    static constexpr UINT PROJECT_RENAMED = 0x80000;
    /// A jump target outside the menus', tracks' and play lists' own edits
    /// changed: the project's first-play target, or a remote-control key's
    /// (the disc's keys or a track's). The map redraws its links. Parameter 0.
    static constexpr UINT PROJECT_TARGETS = 0x100000;
    /// Files the project is made from changed on disk and were read again
    /// (another program wrote them). The project is as it was: a window
    /// shows anew only what it draws from those files, keeps what the user
    /// is doing (typing not yet committed, a selection), and the change
    /// neither marks the document modified, nor takes an undo step, nor
    /// ends an edit in progress. Parameter: a `const CMediaReadAgain*`.
    static constexpr UINT MEDIA_READ_AGAIN = 0x200000;

    /// Every hint of a kind but its selection: the edits of that kind.
    static constexpr UINT TRACK_EDITS = TRACK_ADDED | TRACK_REMOVED | TRACK_RENAMED | TRACK_CHANGED | TRACKS_RENUMBERED;
    static constexpr UINT MENU_EDITS = MENU_ADDED | MENU_REMOVED | MENU_RENAMED | MENU_CHANGED | MENUS_RENUMBERED;
    static constexpr UINT PLAYLIST_EDITS =
        PLAYLIST_ADDED | PLAYLIST_REMOVED | PLAYLIST_RENAMED | PLAYLIST_CHANGED | PLAYLISTS_RENUMBERED;
};

/// The parameters of ChangeHint::TRACK_CHANGED that name the part of the
/// track that changed. Any other parameter (0, or the track's index) means
/// the track as a whole: its editor shows it again.
struct TrackChange {
    /// A subpicture stream's items or heads (the track editor's subpicture
    /// rows, the subpicture pane). The map and the play-list editor ignore it.
    static constexpr LPARAM SUBPICTURES = 0x10000;
    /// A stream's language (a row head's). Nothing else to show again.
    static constexpr LPARAM LANGUAGE = 0x20000;
    /// The chapter marks: added, moved, merged, deleted, or a mark's
    /// properties or target. The timeline's scale shows them again.
    static constexpr LPARAM MARKS = 0x40000;
};

/// The parameters of ChangeHint::MENU_CHANGED that name the part of the
/// menu that changed. Any other parameter (0, or the menu's index) means
/// some property of the current menu or of its selected items: the canvas
/// refreshes the selected items. The *_IN_PROGRESS parameters come while the
/// user still types or drags (they take no undo step of their own; the
/// final report does); the map ignores those of texts, buttons and drop
/// zones.
struct MenuChange {
    /// The menu as a whole, or every menu (its frame, its motion, settings
    /// applied to all menus): the menu editor shows the current menu anew.
    static constexpr LPARAM WHOLE = 0x10000;
    /// Items were added or removed: the map rebuilds its link list.
    static constexpr LPARAM ITEMS_ADDED_OR_REMOVED = 0x20000;
    /// Items were moved, resized, lined up or put in another order.
    static constexpr LPARAM ITEMS_MOVED = 0x40000;
    /// A text item's text or another of its properties.
    static constexpr LPARAM TEXT = 0x80000;
    /// A button's target or another of its properties: the map refreshes its
    /// link list.
    static constexpr LPARAM BUTTON = 0x100000;
    /// A drop zone's properties.
    static constexpr LPARAM DROP_ZONE = 0x200000;
    static constexpr LPARAM MENU_IN_PROGRESS = 0x400000;
    static constexpr LPARAM TEXT_IN_PROGRESS = 0x800000;
    static constexpr LPARAM BUTTON_IN_PROGRESS = 0x1000000;
    static constexpr LPARAM DROP_ZONE_IN_PROGRESS = 0x2000000;
};

/// The parameter of ChangeHint::MEDIA_READ_AGAIN: tells a window whether
/// what it shows of a project object is made from a file read again.
class CMediaReadAgain {
public:
    CMediaReadAgain() = default;
    CMediaReadAgain(const CMediaReadAgain&) = delete;
    CMediaReadAgain& operator=(const CMediaReadAgain&) = delete;
    CMediaReadAgain(CMediaReadAgain&&) = delete;
    CMediaReadAgain& operator=(CMediaReadAgain&&) = delete;
    virtual ~CMediaReadAgain() = default;
    /// True when object (a menu, a menu item, a track, a chapter mark, a
    /// subtitle, a play list; anything else answers false) is drawn or timed
    /// from one of the files: a menu from its pictures and sound, an item
    /// from its picture, a track and its parts from the track's video, sound
    /// and subtitle files, a play list from its tracks.
    virtual bool MadeFromOne(const CObject* object) const = 0;

    /// The change's parameter as it travels with the hint, and back.
    LPARAM AsParameter() const { return reinterpret_cast<LPARAM>(this); }
    static const CMediaReadAgain* FromParameter(LPARAM parameter)
    {
        return reinterpret_cast<const CMediaReadAgain*>(parameter);
    }
};
