#pragma once
// Fillers that put project data or a fixed vocabulary into standard controls
// and popup menus: the language list, the jump-target popup menu, the popup
// menu and combo box of a menu's buttons.
//
// Jump-target menus number their items from a first id (the program uses
// 8193) and put the object behind each id into an array in id order, so the
// object of id k is element k - first id; an id at or beyond first id + size
// is no target (the none item). Returned menus belong to the caller, and the
// array holds borrowed pointers into the live project, valid until it changes.

#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/win/CMenu.h"
#include "platform/win/WinControls.h"

#include <memory>
#include <vector>

class CCtrlComboBtn;
class CDvdMenu;
class CDvdMenuButton;

/// Section flags of BuildTargetPopupMenu.
constexpr UINT TARGETS_NO_MENUS = 1;
constexpr UINT TARGETS_NO_TRACKS = 2;
constexpr UINT TARGETS_NO_PLAYLISTS = 4;

/// A drop-down list of every language of the table, "code - name" (the code
/// alone for the empty name), row = table index, row 0 selected, 220 px wide
/// when dropped, in the shared Courier font.
BOOL CreateLanguageCombo(CComboBox& combo, const RECT& rect, CWnd* parent, UINT id);

/// The other buttons of the button's menu, then the none item on top (text
/// noneText, or text 173 in parentheses) with id first + count. Null for a
/// null button.
std::unique_ptr<CMenu> BuildButtonPopupMenu(UINT firstId, std::vector<CObject*>& targets, CDvdMenuButton* button,
                                            LPCTSTR noneText);

/// The jump targets of the open project: menus with their buttons, tracks
/// with their chapters, play lists, each section unless its flag is set, and
/// the none item. The marked object's name is followed by " (text 166)";
/// the current target (or, with none, the none item) is checked. Null when
/// no project is open.
std::unique_ptr<CMenu> BuildTargetPopupMenu(UINT firstId, UINT placeholderId, std::vector<CObject*>& targets,
                                            UINT sections, const CObject* marked, const CObject* current,
                                            LPCTSTR noneText);

/// The none entry (text 174, item data 0) and every button of the menu but
/// the excluded one (item data the button); selects the menu's forced-select
/// button, else the none entry.
void FillMenuButtonCombo(CComboBox& combo, CDvdMenu* menu, CDvdMenuButton* excluded);

/// The four menu display modes, list text and button caption each; item 0
/// selected.
void FillChoiceCombo(CCtrlComboBtn& combo);
