#pragma once
// The messages the track editor hears from the windows of its timeline: the
// time scale, the stream rows and their heads, the time display, the zoom
// slider and the preview. Each window is given its message when it is
// created; these are the numbers the editor gives and the windows' own
// defaults. The first three are the track editor's own editor messages
// (after CProjObjSource::WM_OBJ_CHANGED): CWndProjObjEditor broadcasts each
// as a change of the current track with a parameter of its own. A row
// reports a new or changed track with WM_OBJ_ADDED and WM_OBJ_CHANGED.

#include "platform/msg/MsgTypes.h"

struct TrackEditorMsg {
    /// A subpicture row's items changed (wParam the track's index, lParam the bar).
    static constexpr UINT WM_ITEMS_CHANGED = WM_USER + 15;
    /// A head's language was chosen (wParam the head, lParam its row).
    static constexpr UINT WM_LANGUAGE_CHANGED = WM_USER + 16;
    /// Chapter marks were added, moved, merged or deleted.
    static constexpr UINT WM_MARKS_CHANGED = WM_USER + 17;
    /// A marker or the cursor moved (wParam the marker, lParam 1 when the
    /// cursor was moved by the mouse or the keys).
    static constexpr UINT WM_MARKER_MOVED = WM_USER + 18;
    /// The preview started (wParam 1) or stopped (0) playing.
    static constexpr UINT WM_PLAY_STATE = WM_USER + 19;
    /// The zoom slider moved (posted; wParam the zoom level 0 to 9).
    static constexpr UINT WM_ZOOM = WM_USER + 20;
    /// The scale was refitted (posted; wParam the old left-edge frame's pixel).
    static constexpr UINT WM_REFITTED = WM_USER + 21;
    /// The time display asks to switch the view (wParam the new tab, lParam
    /// the old one); a non-zero answer allows it.
    static constexpr UINT WM_VIEW_SWITCH = WM_USER + 22;
    /// A mouse drag begins (wParam 1) or ends (0); lParam the dragging window.
    static constexpr UINT WM_DRAG_STATE = WM_USER + 23;
    /// Keep a content pixel in view (wParam the pixel, lParam 1 forward, 0 back).
    static constexpr UINT WM_MAKE_VISIBLE = WM_USER + 24;
    /// An audio row's head was chosen (wParam the row).
    static constexpr UINT WM_AUDIO_HEAD_SELECTED = WM_USER + 25;
    /// A subpicture row's head was chosen (wParam the row).
    static constexpr UINT WM_SUBPIC_HEAD_SELECTED = WM_USER + 26;
    /// A row asks which view is on show: the answer is 1 compact, 0 expanded.
    static constexpr UINT WM_VIEW_QUERY = WM_USER + 27;
};
