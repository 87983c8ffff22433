// The command manager and the kit's popup menu.

#include "platform/kit/CExtPopupMenuWnd.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinUser.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Receiver : public CWnd {
public:
    std::vector<UINT> commands;
    int prepared = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CExtPopupMenuWnd::g_nMsgPrepareMenu()) {
            ++prepared;
            reinterpret_cast<CExtPopupMenuWnd*>(wParam)->ItemSetCheck(0, true);
            return 0;
        }
        if (message == WM_COMMAND)
            commands.push_back(LOWORD(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(KitMenuTest, CommandsFromTheMenuAndAPopupThatReachesItsReceiver)
{
    QTemporaryDir dir;
    QFile res(dir.path() + QStringLiteral("/kit.res"));
    ASSERT_TRUE(res.open(QIODevice::WriteOnly));
    res.write("[strings]\n57634 = Copies the selection\\nCopy\n"
              "[menu 22]\npopup &Edit\nitem 57634 &Copy\\tCtrl+C\nitem 57637 &Paste\\tCtrl+V\nend\n");
    res.close();
    ASSERT_TRUE(CLangModule::Get().LoadFile(res.fileName().toStdString()));
    Receiver receiver;
    ASSERT_TRUE(receiver.CreateEx(0, nullptr, u"frame", WS_POPUP, RECT{0, 0, 100, 100}, nullptr, 0));
    ASSERT_TRUE(g_CmdManager->ProfileSetup(u"Thornquaile", receiver.m_hWnd));
    ASSERT_TRUE(g_CmdManager->UpdateFromMenu(u"Thornquaile", 22));
    g_CmdManager->SetBasicCommands(u"Thornquaile", {57634});
    const CExtCmdItem* copy = g_CmdManager->CmdGetPtr(u"Thornquaile", 57634);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_sMenuText, CString(u"&Copy"));
    EXPECT_EQ(copy->m_sAccelText, CString(u"Ctrl+C"));
    EXPECT_EQ(copy->m_sTipStatus, CString(u"Copies the selection"));
    EXPECT_EQ(copy->m_sTipTool, CString(u"Copy"));
    EXPECT_TRUE(g_CmdManager->IsBasic(u"Thornquaile", 57634));
    EXPECT_EQ(g_CmdManager->ProfileNameFromWnd(receiver.m_hWnd), CString(u"Thornquaile"));

    CModalResponder::Get().SetTestMode(true);
    CExtPopupMenuWnd popup;
    ASSERT_TRUE(popup.LoadMenu(receiver.m_hWnd, 22));
    popup.ItemInsert(0);
    popup.ItemInsert(57600);
    popup.ItemSetDefault(1);
    popup.ItemSetEnabled(3, false);
    CModalResponder::Get().LoadCommand(57637);
    EXPECT_EQ(popup.TrackPopupMenu(CExtPopupMenuWnd::TPMX_LEFTALIGN, 10, 10), 57637u);
    EXPECT_EQ(receiver.prepared, 1);
    const auto seen = CModalResponder::Get().LastSeen(CModalResponder::Kind::PopupMenu);
    ASSERT_EQ(seen.items.size(), 4u);
    EXPECT_TRUE(seen.items[0].second & MF_CHECKED) << "the receiver checked it while preparing";
    EXPECT_TRUE(seen.items[2].second & MF_SEPARATOR);
    PumpPendingMessages();
    EXPECT_EQ(receiver.commands, std::vector<UINT>{57637});
    // A disabled item cannot be chosen.
    CModalResponder::Get().LoadCommand(57600);
    EXPECT_EQ(popup.TrackPopupMenu(0, 10, 10, true), 0u);
    EXPECT_EQ(popup.ItemGetDefault(), 1);
    CLangModule::Get().Unload();
}

TEST(KitMenuTest, CallbackItemsCallTheirFunctionInsteadOfSendingACommand)
{
    Receiver receiver;
    ASSERT_TRUE(receiver.CreateEx(0, nullptr, u"frame", WS_POPUP, RECT{0, 0, 100, 100}, nullptr, 0));
    CModalResponder::Get().SetTestMode(true);
    CExtPopupMenuWnd popup;
    ASSERT_TRUE(popup.CreatePopupMenu(receiver.m_hWnd));
    std::vector<UINT> called;
    popup.ItemInsert(100, -1, u"Plain");
    ASSERT_TRUE(popup.ItemInsertCallback(101, u"Called", [&](UINT id) { called.push_back(id); }));
    CExtPopupMenuWnd* sub = popup.ItemInsertSubmenu(u"More");
    sub->ItemInsert(102, -1, u"Nested");
    sub->ItemSetCallback(0, [&](UINT id) { called.push_back(id); });
    EXPECT_FALSE(popup.ItemInsertCallback(0, u"Separator", [](UINT) {})) << "a separator cannot be chosen";
    EXPECT_FALSE(popup.ItemInsertCallback(103, u"Nothing", {}));
    ASSERT_EQ(popup.ItemGetCount(), 3);

    struct Case {
        UINT choice;
        bool returnOnly;
        std::vector<UINT> called;
        std::vector<UINT> commands;
    };
    const Case cases[] = {
        {101, false, {101}, {}},   // the callback, no command
        {102, false, {102}, {}},   // in a submenu too
        {100, false, {}, {100}},   // a command item still sends its command
        {101, true, {}, {}},       // answer only: neither
    };
    for (const Case& c : cases) {
        called.clear();
        receiver.commands.clear();
        CModalResponder::Get().LoadCommand(c.choice);
        EXPECT_EQ(popup.TrackPopupMenu(0, 10, 10, c.returnOnly), c.choice);
        PumpPendingMessages();
        EXPECT_EQ(called, c.called) << c.choice;
        EXPECT_EQ(receiver.commands, c.commands) << c.choice;
    }
    // A disabled callback item is refused; an empty function makes it a command item again.
    popup.ItemSetEnabled(1, false);
    called.clear();
    CModalResponder::Get().LoadCommand(101);
    EXPECT_EQ(popup.TrackPopupMenu(0, 10, 10), 0u);
    popup.ItemSetEnabled(1, true);
    popup.ItemSetCallback(1, {});
    receiver.commands.clear();
    CModalResponder::Get().LoadCommand(101);
    EXPECT_EQ(popup.TrackPopupMenu(0, 10, 10), 101u);
    PumpPendingMessages();
    EXPECT_TRUE(called.empty());
    EXPECT_EQ(receiver.commands, std::vector<UINT>{101});
}

}  // namespace
