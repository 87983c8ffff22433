#pragma once
// The kit's command manager: per profile (a name with the windows that use
// it), a record per command with its menu text, tool-bar text, tool tip,
// status text and icon; basic commands; records filled from a menu or a tool
// bar of the language module, icons cut from a bitmap strip whose
// RGB(192, 192, 192) is transparent.

#include "platform/mfc/CString.h"
#include "platform/msg/MsgTypes.h"

#include <QImage>

#include <map>
#include <set>
#include <string>
#include <vector>

class CExtCmdItem {
public:
    UINT m_nCmdID = 0;
    CString m_sMenuText;     ///< without the accelerator part
    CString m_sAccelText;    ///< after the tab of the menu text
    CString m_sToolbarText;  ///< the caption a tool bar shows beside the icon
    CString m_sTipTool;      ///< the string's part after its first new line
    CString m_sTipStatus;    ///< the string's part before it
    QImage m_icon;
    bool m_bBasic = false;
};

/// A button's tool tip: the command's tip, with its shortcut in parentheses
/// where the menu names one ("Build (F7)").
CString ToolTipOf(const CExtCmdItem& item);

class CExtCmdManager {
public:
    BOOL ProfileSetup(LPCTSTR profile, HWND window = nullptr);
    BOOL ProfileWndAdd(LPCTSTR profile, HWND window);
    BOOL ProfileWndRemove(HWND window);
    /// Whether a profile of that name was set up.
    BOOL ProfileExists(LPCTSTR profile) { return Find(profile) != nullptr; }
    /// The profile a window belongs to; empty when none.
    CString ProfileNameFromWnd(HWND window) const;

    CExtCmdItem* CmdGetPtr(LPCTSTR profile, UINT id);
    CExtCmdItem* CmdAllocPtr(LPCTSTR profile, UINT id);
    BOOL UpdateFromMenu(LPCTSTR profile, UINT menuId);
    BOOL UpdateFromToolBar(LPCTSTR profile, UINT toolBarId);
    /// Cells of width x height side by side; cell i is the icon of ids[i].
    BOOL LoadIconsFromBitmap(LPCTSTR profile, UINT bitmapId, int width, int height, const std::vector<UINT>& ids,
                             unsigned transparentRgb = 0xC0C0C0);
    BOOL SetBasicCommands(LPCTSTR profile, const std::vector<UINT>& ids);
    bool IsBasic(LPCTSTR profile, UINT id);

private:
    struct Profile {
        std::set<HWND> windows;
        std::map<UINT, CExtCmdItem> commands;
    };
    Profile* Find(LPCTSTR profile);
    std::map<std::u16string, Profile> m_profiles;
};

/// The process's command manager (interface thread).
CExtCmdManager& CmdManager();
#define g_CmdManager (&CmdManager())
