/*
 * Keeps two tables of functions, one indexed by role and one by command, and calls the entry asked
 * for. A window request runs the role's creator; a role whose slot is empty gets a blank layout
 * window. A command whose slot is empty runs nothing and reports false. Entries have to be
 * installed before the request that is to use them, since a request is neither stored nor
 * repeated.
 */
#include "app/AppRoles.h"

#include "platform/win/CMenu.h"
#include "ui/controls/CExtLayoutWnd.h"

#include <array>

namespace {

// An empty root group: the blank shows nothing but the pane background.
const ExtLayoutEntry kBlankLayout[] = {
    ExtLayoutEntry(ExtLayoutEntry::kVertical | ExtLayoutEntry::kRest, 0, 0),
    ExtLayoutEntry(ExtLayoutEntry::kGroupEnd, 0, 0),
    ExtLayoutEntry(0, 0, 0),
};

class CBlankRoleWnd : public CExtLayoutWnd, public CProjectListener {
public:
    CBlankRoleWnd() : CExtLayoutWnd(kBlankLayout) {}
    void OnProjectChange(CProjectListener*, UINT, LPARAM) override {}
};

std::array<AppRoleCreator, std::size_t(AppRole::Count)>& Creators()
{
    // The table is built on the first call, so an installer may run at any point of start-up
    // without depending on the order in which static objects are made.
    static std::array<AppRoleCreator, std::size_t(AppRole::Count)> creators;
    return creators;
}

AppRoleWindow CreateBlank(AppRole role, const AppRolePlace& place)
{
    AppRoleWindow made;
    auto blank = std::make_unique<CBlankRoleWnd>();
    if (!blank->Create(place.style, place.rect, place.parent, place.id))
        return made;
    // The raw pointer is taken before the move, which empties blank; the object itself stays at
    // its address.
    made.listener = blank.get();
    made.window = std::move(blank);
    if (role == AppRole::CommandRouter)
        made.updateCommand = [](CCmdUI* state) { state->Enable(TRUE); };
    return made;
}

}  // namespace

void SetAppRoleCreator(AppRole role, AppRoleCreator creator)
{
    if (role >= AppRole::Count)
        return;
    Creators()[std::size_t(role)] = std::move(creator);
}

bool HasAppRoleCreator(AppRole role)
{
    return role < AppRole::Count && bool(Creators()[std::size_t(role)]);
}

AppRoleWindow CreateAppRoleWindow(AppRole role, const AppRolePlace& place, bool fallBackToBlank)
{
    if (role >= AppRole::Count)
        return {};
    if (const AppRoleCreator& creator = Creators()[std::size_t(role)]) {
        AppRoleWindow made = creator(place);
        if (made.window || !fallBackToBlank)
            return made;
    }
    return CreateBlank(role, place);
}

namespace {

std::array<AppCommandAction, std::size_t(AppCommand::Count)>& Actions()
{
    static std::array<AppCommandAction, std::size_t(AppCommand::Count)> actions;
    return actions;
}

}  // namespace

void SetAppCommand(AppCommand command, AppCommandAction action)
{
    if (command < AppCommand::Count)
        Actions()[std::size_t(command)] = std::move(action);
}

bool RunAppCommand(AppCommand command, CWnd* frame)
{
    // The test for an empty slot is needed because calling an empty std::function throws.
    if (command >= AppCommand::Count || !Actions()[std::size_t(command)])
        return false;
    // A copy: the action may replace itself.
    const AppCommandAction action = Actions()[std::size_t(command)];
    action(frame);
    return true;
}
