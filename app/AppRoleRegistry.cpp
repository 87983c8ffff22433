#include "app/AppRoles.h"

#include "app/CDlgConvert.h"
#include "app/CDlgMenuStyle.h"
#include "app/CDlgWizProj.h"
#include "app/CDlgPref.h"

#include "ui/editors/CWndMenuEditor.h"
#include "ui/editors/CWndPalExplorer.h"
#include "ui/editors/CWndPalWidget.h"
#include "ui/editors/CWndProjObjPopup.h"
#include "ui/editors/CWndProjTree.h"
#include "ui/editors/CWndTrackEditor.h"
#include "ui/inspector/CWndProperties.h"
#include "ui/editors/CWndPlaylsEditor.h"
#include "ui/editors/CWndDvdMapEditor.h"

namespace {

// A window made by its own Create(parent, rect, style), following no change.
template <class Window>
AppRoleWindow MakeWindow(const AppRolePlace& place)
{
    AppRoleWindow made;
    auto window = std::make_unique<Window>();
    if (window->Create(place.parent, place.rect, place.style))
        made.window = std::move(window);
    return made;
}

// ---- Project tree, menu editor and command router ----------------------------------

// A window that is its own listener, made by create(window).
template <class Window, class Create>
AppRoleWindow MakeListeningWindow(Create create)
{
    AppRoleWindow made;
    auto window = std::make_unique<Window>();
    if (!create(*window))
        return made;
    made.listener = window.get();
    made.window = std::move(window);
    return made;
}

AppRoleWindow MakeProjectTree(const AppRolePlace& place)
{
    return MakeListeningWindow<CWndProjTree>([&place](CWndProjTree& tree) {
        return tree.Create(place.style, place.rect, place.parent, place.id) != FALSE;
    });
}

AppRoleWindow MakeMenuEditor(const AppRolePlace& place)
{
    return MakeListeningWindow<CWndMenuEditor>([&place](CWndMenuEditor& editor) {
        if (!editor.Create(place.style, place.parent))
            return false;
        // The editor base makes its window empty; the page it fills is its place.
        editor.MoveWindow(place.rect, FALSE);
        return true;
    });
}

AppRoleWindow MakeCommandRouter(const AppRolePlace& place)
{
    AppRoleWindow made;
    auto router = std::make_unique<CWndProjObjPopup>();
    if (!router->Create(place.parent, place.style))
        return made;
    CWndProjObjPopup* raw = router.get();
    made.updateCommand = [raw](CCmdUI* state) { raw->UpdateCommandUI(state); };
    made.window = std::move(router);
    return made;
}
// ---- Play lists and the DVD map ----
// The play-list editor is made by the editor base at no size; it takes its
// place before it is handed out.
AppRoleWindow MakePlaylistEditor(const AppRolePlace& place)
{
    AppRoleWindow made;
    auto editor = std::make_unique<CWndPlaylsEditor>();
    if (!editor->Create(place.style, place.parent))
        return made;
    const RECT& r = place.rect;
    editor->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    made.listener = editor.get();
    made.window = std::move(editor);
    return made;
}
// The DVD map makes itself at an empty rectangle with its own style; it
// takes its place before it is handed out, like the other editors.
AppRoleWindow MakeDvdMapEditor(const AppRolePlace& place)
{
    return MakeListeningWindow<CWndDvdMapEditor>([&place](CWndDvdMapEditor& editor) {
        if (!editor.Create(place.parent, place.id))
            return false;
        editor.MoveWindow(place.rect, FALSE);
        return true;
    });
}
// ---- end of play lists and the DVD map ----

}  // namespace

// Each window that fills a role adds its creator here when it is built, and
// each dialog of the frame's commands its action (SetAppCommand); the roles
// not listed keep their blank, the commands not listed do nothing.
void RegisterAppRoles()
{
    SetAppRoleCreator(AppRole::WidgetPalette, MakeWindow<CWndPalWidget>);
    SetAppRoleCreator(AppRole::AssetExplorer, MakeWindow<CWndPalExplorer>);

    // The track tab: the track editor, listener of slot 5. The editor base
    // makes its window empty; it takes its place before it is shown.
    SetAppRoleCreator(AppRole::TrackEditor, [](const AppRolePlace& place) {
        AppRoleWindow made;
        auto editor = std::make_unique<CWndTrackEditor>();
        if (!editor->Create(place.style, place.parent))
            return made;
        const RECT& r = place.rect;
        editor->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        made.listener = editor.get();
        made.window = std::move(editor);
        return made;
    });

    SetAppRoleCreator(AppRole::ProjectTree, MakeProjectTree);
    SetAppRoleCreator(AppRole::MenuEditor, MakeMenuEditor);
    SetAppRoleCreator(AppRole::CommandRouter, MakeCommandRouter);

    // The tabbed dialogs: the preferences on the page each command names,
    // the stream conversion tool.
    auto preferences = [](int page) {
        return [page](CWnd* frame) {
            CDlgPref dialog(frame);
            dialog.SetStartPage(page);
            dialog.DoModal();
        };
    };
    SetAppCommand(AppCommand::Preferences, preferences(CDlgPref::PAGE_GENERAL));
    SetAppCommand(AppCommand::Folders, preferences(CDlgPref::PAGE_FOLDERS));
    SetAppCommand(AppCommand::UserTools, preferences(CDlgPref::PAGE_TOOLS));
    SetAppCommand(AppCommand::ConversionTool, [](CWnd* frame) {
        CDlgConvert dialog(frame);
        dialog.DoModal();
    });

    // The properties host: the listener of slot 2.
    SetAppRoleCreator(AppRole::Properties, [](const AppRolePlace& place) {
        AppRoleWindow made;
        auto host = std::make_unique<CWndProperties>();
        if (host->Create(place.parent, place.rect, place.style)) {
            made.listener = host.get();
            made.window = std::move(host);
        }
        return made;
    });
    // Play lists and the DVD map.
    SetAppRoleCreator(AppRole::PlaylistEditor, MakePlaylistEditor);
    SetAppRoleCreator(AppRole::DvdMapEditor, MakeDvdMapEditor);

    // ---- The project wizard and the menu-style dialog ----
    RegisterMenuStyleDialog();
    SetAppCommand(AppCommand::Wizard, [](CWnd* frame) {
        CDlgWizProj wizard(frame);
        wizard.DoModal();
    });
    // ---- end of the project wizard ----
}
