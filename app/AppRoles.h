#pragma once
// The windows that fill the main frame's panes and the view's editor tabs
// are made through one table of creators, one per role, so that each window
// plugs in when it exists and the frame never names the classes. A role
// without a creator gets a blank layout window that follows no change; the
// command router's blank enables every command and routes none.
//
// Ownership: the caller (view or frame) owns the window it is handed and
// destroys it with itself; a creator must hand out a window that does not
// delete itself when it is destroyed. The listener lives as long as the
// window.

#include "core/state/CGlobalBinding.h"
#include "platform/msg/CWnd.h"

#include <functional>
#include <memory>

class CCmdUI;

enum class AppRole : int {
    MenuEditor,
    TrackEditor,
    PlaylistEditor,
    DvdMapEditor,
    ProjectTree,
    Properties,
    WidgetPalette,
    AssetExplorer,
    CommandRouter,
    Count,
};

/// Where and how the caller wants the window: parent, rectangle, style and
/// control id as its place in the frame or view asks for them.
struct AppRolePlace {
    CWnd* parent = nullptr;
    RECT rect{0, 0, 0, 0};
    DWORD style = 0;
    UINT id = 0;
};

struct AppRoleWindow {
    std::unique_ptr<CWnd> window;          ///< created, a child of place.parent
    CProjectListener* listener = nullptr;  ///< the window's listener; null when it has none
    /// The command router only: answers an enabling request for an id that
    /// no listener of the frame's table decides.
    std::function<void(CCmdUI*)> updateCommand;
};

using AppRoleCreator = std::function<AppRoleWindow(const AppRolePlace&)>;

/// Installs the creator of a role; an empty one brings the blank back.
void SetAppRoleCreator(AppRole role, AppRoleCreator creator);
/// True when a window of its own (not the blank) fills the role.
bool HasAppRoleCreator(AppRole role);
/// Makes the role's window; a creator that fails (no window) gets the blank
/// instead only when fallBackToBlank; otherwise the result holds no window.
AppRoleWindow CreateAppRoleWindow(AppRole role, const AppRolePlace& place, bool fallBackToBlank = false);

/// Commands of the frame's table whose dialogs other folders build. The
/// frame runs the registered action (with itself as the dialogs' owner);
/// without one the command does nothing. Their enabling is the router's.
enum class AppCommand : int {
    Preferences,     ///< 32946: the preferences on their first page
    UserTools,       ///< 32981: the preferences on the user-tools page (index 4)
    Folders,         ///< 34067: the preferences on the folders page (index 1)
    ConversionTool,  ///< 33999: the stream conversion tool
    Wizard,          ///< 34049: the project wizard
    Count,
};
using AppCommandAction = std::function<void(CWnd* frame)>;
/// Installs the action of a command; an empty one removes it.
void SetAppCommand(AppCommand command, AppCommandAction action);
/// Runs the command's action; false when none is installed.
bool RunAppCommand(AppCommand command, CWnd* frame);

/// Installs the creators of every window that exists and the actions of the
/// commands above (AppRoleRegistry.cpp): start-up calls it once, before the
/// frame is made.
void RegisterAppRoles();
