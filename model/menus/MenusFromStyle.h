#pragma once
// Menus made from a menu style for a list of jump targets: as many pages as
// the targets need, the style's target buttons and drop zones handed the
// targets in order, the page buttons linked between the pages. The project
// changes; nothing is shown or announced: the caller tells the user about a
// failure and announces the new menus.

#include "assets/core/CAssetToken.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

#include <functional>
#include <vector>

class CDvdMenu;
class CDvdProject;
class CDvdTgtProjObj;
class CMenuVisual;
class CStyleMenu;

/// What the menus are made with besides the style and the targets.
struct MenusFromStyleOptions {
    /// Backgrounds (and pictures taken from targets) play as a range from
    /// their poster frame rather than showing it still; motion menus then loop.
    bool range = false;
    /// Each target ends back on the button that jumps to it.
    bool linkBack = false;
    /// The pages are named "<title> <page>" (from 1); empty keeps the style's name.
    CString title;
    /// Where the Return button jumps and the menus return to; without one
    /// the Return buttons are removed. A button's target proxy also makes
    /// that button jump to the first page.
    CDvdTgtProjObj* returnTarget = nullptr;
    /// Where the second button (Play All) jumps; without one it is removed.
    CDvdTgtProjObj* secondTarget = nullptr;
};

/// How MakeMenusFromStyle ended.
enum class MenusFromStyleStatus {
    /// Every page made and linked; no page when there were no targets.
    Made,
    /// The style could not be applied, or it has no target button
    /// (ASSET_TMPL_BAD): `code` says which. No menu was added.
    StyleFailed,
    /// The project holds the most menus it may; the pages added before stay.
    MenuLimit,
};

struct MenusFromStyleResult {
    MenusFromStyleStatus status = MenusFromStyleStatus::Made;
    /// The style's status for StyleFailed, else 0.
    int code = 0;
    /// Every menu added to the project in page order, also when a later page failed.
    std::vector<CDvdMenu*> menus;
};

/// Told the code that refuses the style's audio, and the audio.
using AudioLeftOut = std::function<void(int code, const CAssetToken& audio)>;

/// Makes the menus in the project. When the style's audio does not fit the
/// project's other menus, or no menu can use it, the menus are made without
/// it and `audioLeftOut` is called first, before any menu is added.
MenusFromStyleResult MakeMenusFromStyle(CDvdProject& project, const CStyleMenu& style,
                                        const std::vector<CDvdTgtProjObj*>& targets,
                                        const MenusFromStyleOptions& options,
                                        const AudioLeftOut& audioLeftOut = {});

/// Gives a button's or drop zone's visual the video and frame of a jump
/// target (track, play list, chapter mark); other targets change nothing.
void SetButtonVisualFromTarget(CDvdTgtProjObj* target, CMenuVisual* visual, BOOL range);
