/*
 * Keeps one record per command inside named profiles and fills the records from the language
 * module. ProfileSetup has to come first, because the functions that fill records refuse a name it
 * has not created. New records come from CmdAllocPtr, which also loads the tip texts; menus then
 * add menu text and shortcut, while tool bars and bitmap strips add icons. Nothing here erases a
 * profile or a command, and std::map does not move its entries, so a record pointer handed out
 * stays valid while the manager lives.
 */
#include "platform/kit/CExtCmdManager.h"

#include "platform/lang/CLangModule.h"
#include "platform/mfc/CStringQt.h"

CExtCmdManager& CmdManager()
{
    static CExtCmdManager manager;
    return manager;
}

// Looks the name up without creating it, unlike the map's operator[] used in ProfileSetup; a null
// name finds nothing.
CExtCmdManager::Profile* CExtCmdManager::Find(LPCTSTR profile)
{
    if (!profile)
        return nullptr;
    const auto it = m_profiles.find(profile);
    return it == m_profiles.end() ? nullptr : &it->second;
}

// A repeated call with the same name keeps the commands already there and just adds the window.
BOOL CExtCmdManager::ProfileSetup(LPCTSTR profile, HWND window)
{
    if (!profile || !*profile)
        return FALSE;
    Profile& entry = m_profiles[profile];
    if (window)
        entry.windows.insert(window);
    return TRUE;
}

BOOL CExtCmdManager::ProfileWndAdd(LPCTSTR profile, HWND window)
{
    Profile* entry = Find(profile);
    if (!entry || !window)
        return FALSE;
    entry->windows.insert(window);
    return TRUE;
}

BOOL CExtCmdManager::ProfileWndRemove(HWND window)
{
    BOOL removed = FALSE;
    // The erase stands left of the || so that it runs for each profile; the other way round, the
    // first hit would skip the rest.
    for (auto& [name, profile] : m_profiles)
        removed = profile.windows.erase(window) > 0 || removed;
    return removed;
}

// A window held by several profiles yields the name that sorts first in the map.
CString CExtCmdManager::ProfileNameFromWnd(HWND window) const
{
    for (const auto& [name, profile] : m_profiles) {
        if (profile.windows.count(window))
            return CString(name.c_str());
    }
    return CString();
}

CString ToolTipOf(const CExtCmdItem& item)
{
    // With no tip the result stays empty, so a shortcut is never shown alone in parentheses.
    if (item.m_sTipTool.IsEmpty() || item.m_sAccelText.IsEmpty())
        return item.m_sTipTool;
    return item.m_sTipTool + u" (" + item.m_sAccelText + u")";
}

CExtCmdItem* CExtCmdManager::CmdGetPtr(LPCTSTR profile, UINT id)
{
    Profile* entry = Find(profile);
    if (!entry)
        return nullptr;
    const auto it = entry->commands.find(id);
    return it == entry->commands.end() ? nullptr : &it->second;
}

// Finds or creates the record; null means the profile is unknown or id is 0.
CExtCmdItem* CExtCmdManager::CmdAllocPtr(LPCTSTR profile, UINT id)
{
    Profile* entry = Find(profile);
    if (!entry || id == 0)
        return nullptr;
    CExtCmdItem& item = entry->commands[id];
    item.m_nCmdID = id;
    // The string is loaded only while both tips are empty, so texts already set survive. "Builds
    // all\nBuild" gives the status text "Builds all" and the tip "Build"; without a new line both
    // get the whole string.
    if (item.m_sTipStatus.IsEmpty() && item.m_sTipTool.IsEmpty()) {
        const QString text = ToQString(CLangModule::Get().LoadString(id));
        const int newline = text.indexOf(QLatin1Char('\n'));
        item.m_sTipStatus = FromQString(newline < 0 ? text : text.left(newline));
        item.m_sTipTool = FromQString(newline < 0 ? text : text.mid(newline + 1));
    }
    return &item;
}

namespace {

// One cell of a strip with the transparent colour (0xRRGGBB) cleared.
QImage TransparentCell(const QImage& strip, const QRect& cell, unsigned transparentRgb)
{
    // The pixel loop reads each row as 32-bit QRgb values, which holds only after this conversion.
    QImage icon = strip.copy(cell).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < icon.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(icon.scanLine(y));
        for (int x = 0; x < icon.width(); ++x) {
            // The mask leaves alpha out of the comparison; writing 0 makes the pixel fully
            // transparent.
            if ((line[x] & 0xFFFFFF) == (transparentRgb & 0xFFFFFF))
                line[x] = 0;
        }
    }
    return icon;
}

// Submenus are walked recursively and their commands land in the same flat profile. The caller
// must have checked that the profile exists, since the record pointer is used without a test.
void AddMenuItems(CExtCmdManager& manager, LPCTSTR profile, const std::vector<LangMenuItem>& items)
{
    for (const LangMenuItem& entry : items) {
        if (entry.kind == LangMenuItem::Kind::Popup) {
            AddMenuItems(manager, profile, entry.items);
            continue;
        }
        if (entry.kind != LangMenuItem::Kind::Item || entry.id == 0)
            continue;
        CExtCmdItem* item = manager.CmdAllocPtr(profile, entry.id);
        const QString text = ToQString(entry.text);
        // "Build\tF7" splits into the menu text "Build" and the shortcut "F7"; without a tab the
        // shortcut is cleared.
        const int tab = text.indexOf(QLatin1Char('\t'));
        item->m_sMenuText = FromQString(tab < 0 ? text : text.left(tab));
        item->m_sAccelText = FromQString(tab < 0 ? QString() : text.mid(tab + 1));
    }
}

}  // namespace

BOOL CExtCmdManager::UpdateFromMenu(LPCTSTR profile, UINT menuId)
{
    const auto menu = CLangModule::Get().GetMenu(menuId);
    if (!menu || !Find(profile))
        return FALSE;
    AddMenuItems(*this, profile, menu->items);
    return TRUE;
}

BOOL CExtCmdManager::UpdateFromToolBar(LPCTSTR profile, UINT toolBarId)
{
    const auto bar = CLangModule::Get().GetToolBar(toolBarId);
    if (!bar || !Find(profile))
        return FALSE;
    std::vector<UINT> ids;
    for (UINT id : bar->buttons) {
        // Buttons with id 0 use up no cell of the strip: for buttons 10, 0, 11 the command 11
        // takes cell 1, not cell 2.
        if (id != 0) {
            CmdAllocPtr(profile, id);
            ids.push_back(id);
        }
    }
    const std::string path = CLangModule::Get().GetToolBarBitmapPath(toolBarId);
    const QImage strip = path.empty() ? QImage() : QImage(QString::fromStdString(path));
    // The commands exist by now, so a missing bitmap costs just the icons and the result is still
    // TRUE.
    if (!strip.isNull()) {
        QImage image = strip.convertToFormat(QImage::Format_ARGB32);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const QRect cell(int(i) * bar->buttonWidth, 0, bar->buttonWidth, bar->buttonHeight);
            if (!image.rect().contains(cell))
                break;
            CmdGetPtr(profile, ids[i])->m_icon = TransparentCell(image, cell, 0xC0C0C0);
        }
    }
    return TRUE;
}

BOOL CExtCmdManager::LoadIconsFromBitmap(LPCTSTR profile, UINT bitmapId, int width, int height,
                                         const std::vector<UINT>& ids, unsigned transparentRgb)
{
    const std::string path = CLangModule::Get().GetBitmapPath(bitmapId);
    const QImage strip = path.empty() ? QImage() : QImage(QString::fromStdString(path));
    if (strip.isNull() || width <= 0 || height <= 0 || !Find(profile))
        return FALSE;
    const QImage image = strip.convertToFormat(QImage::Format_ARGB32);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const QRect cell(int(i) * width, 0, width, height);
        // Unlike UpdateFromToolBar, a strip that is too short is a failure here, yet the icons cut
        // before that point stay set.
        if (!image.rect().contains(cell))
            return FALSE;
        CmdAllocPtr(profile, ids[i])->m_icon = TransparentCell(image, cell, transparentRgb);
    }
    return TRUE;
}

BOOL CExtCmdManager::SetBasicCommands(LPCTSTR profile, const std::vector<UINT>& ids)
{
    if (!Find(profile))
        return FALSE;
    for (UINT id : ids) {
        if (CExtCmdItem* item = CmdAllocPtr(profile, id))
            item->m_bBasic = true;
    }
    return TRUE;
}

bool CExtCmdManager::IsBasic(LPCTSTR profile, UINT id)
{
    CExtCmdItem* item = CmdGetPtr(profile, id);
    return item && item->m_bBasic;
}
