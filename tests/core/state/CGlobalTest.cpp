/*
 * Checks the part of CGlobal that links the open project to the windows around it. A change goes
 * to the listeners in slot order, marks the document modified, takes a single undo snapshot for
 * the whole chain and posts a message to the main window; the hint decides which of these happen.
 * The current object, the edit in progress and the copied selection are tested for who hears of
 * them and who owns them. Many checks compare the shared log, which records calls in the order
 * listeners receive them. The last tests cover colours, the file header and small shell services.
 */
#include "StateTestSupport.h"

#include "platform/mfc/CObject.h"
#include "platform/msg/CWnd.h"

#include <QCoreApplication>

#include <functional>

namespace {

// The main frame's side of WM_PROJECT_CHANGED.
class MainWnd : public CWnd {
public:
    // The wParam of each message received, in order of arrival: 1 when the change modified the
    // document, 0 when not.
    std::vector<WPARAM> changes;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The message number is registered at run time, so it cannot be a case label and is
        // compared here.
        if (message == CGlobal::WM_PROJECT_CHANGED() && lParam == 0) {
            changes.push_back(wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A window of the focus chain. Asked to commit the edit in progress it runs
// commit (a field writing its typed text and reporting it) and answers
// `holds`: whether it was the window holding the edit.
class EditHolder : public CWnd {
public:
    int asked = 0;
    bool holds = false;
    std::function<void()> commit;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CGlobal::WM_COMMIT_EDIT()) {
            ++asked;
            // The edit is committed before the answer is given, so the project has changed by the
            // time the sender gets the reply.
            if (commit)
                commit();
            return holds ? 1 : 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CGlobalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A process may have just one application object, so an existing one is used. It keeps
        // references to argc and argv, which is why they are static, and it is not deleted, so it
        // lasts until the process ends.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "tq_core_state_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
    }
    void SetUp() override
    {
        for (int slot = 0; slot < CGlobal::kListenerSlots; ++slot)
            listeners.push_back(std::make_unique<TestListener>(slot, log));
        for (int slot = 0; slot < CGlobal::kListenerSlots; ++slot)
            global.SetListener(listeners[std::size_t(slot)].get(), slot);
        // Binding comes after the listeners are in place, so anything it announces lands in the
        // log, which is cleared below. Tests then start with an empty log and one snapshot.
        global.SetDocument(&project, &document);
        project.history.Snapshot();  // the opened project is the first state
        log.clear();
    }

    TestListener& Listener(int slot) { return *listeners[std::size_t(slot)]; }

    // CGlobal is declared last and so destroyed first, while the listeners, document and project
    // it points to still exist. Moving it up would break that.
    std::vector<std::string> log;
    std::vector<std::unique_ptr<TestListener>> listeners;
    TestDocument document;
    TestProject project;
    CGlobal global;
};

TEST_F(CGlobalTest, NestedNotificationsReachEveryListenerButTheSenderAndSnapshotOnce)
{
    // Listener 1 answers the first change with a change of its own.
    constexpr UINT kFirst = ChangeHint::TRACK_REMOVED;
    constexpr UINT kAnswer = ChangeHint::TRACK_RENAMED;
    // The test on the hint lets the listener answer the first change alone and not its own.
    Listener(1).onChange = [this](UINT hint) {
        if (hint == kFirst)
            global.NotifyChange(&Listener(1), kAnswer, 0);
    };
    global.NotifyChange(&Listener(3), kFirst, 0);
    // The inner change runs to its end inside listener 1's turn, so listeners 2, 4 and 5 hear the
    // answer before the change that caused it. Listener 3 sent the first change and hears only the
    // answer; listener 1 hears only the first. That makes five calls for each change.
    const std::vector<std::string> expected = {
        Heard(0, kFirst),  Heard(1, kFirst),  Heard(0, kAnswer), Heard(2, kAnswer), Heard(3, kAnswer),
        Heard(4, kAnswer), Heard(5, kAnswer), Heard(2, kFirst),  Heard(4, kFirst),  Heard(5, kFirst),
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(project.history.snapshots, 2);  // the opening one and this chain's one
    EXPECT_EQ(project.history.GetUndoCount(), 2);
    EXPECT_TRUE(document.modified);
    EXPECT_EQ(global.GetChangeDepth(), 0);
    // Listener 0 heard the answer last, and its sender was listener 1.
    EXPECT_EQ(Listener(0).lastSender, &Listener(1));
}

TEST_F(CGlobalTest, MainWindowHearsEveryChangeWithItsModifiedFlag)
{
    MainWnd main;
    ASSERT_TRUE(main.CreateMessageWindow(u"main frame"));
    // RegisterWindowMessage gives numbers from 0xC000 upwards, so they do not collide with fixed
    // message numbers.
    EXPECT_GE(CGlobal::WM_PROJECT_CHANGED(), 0xC000u);
    EXPECT_EQ(CGlobal::WM_PROJECT_CHANGED(), ::RegisterWindowMessage(u"CGlobal::WM_PROJECT_CHANGED"));
    global.SetMainWindow(main);
    // These six calls post one message each, and the expected list follows their order. Nothing
    // arrives until the queue is pumped.
    global.NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    global.NotifyChange(nullptr, ChangeHint::TRACK_REMOVED, 0);
    global.NotifyChange(nullptr, ChangeHint::TRACK_SELECTED, 0);
    global.SetModified(false, false);
    global.SetModified(true, false);
    global.SetDocument(&project, &document);
    ::PumpPendingMessages();
    EXPECT_EQ(main.changes, (std::vector<WPARAM>{0, 1, 0, 0, 1, 0}));  // a new current track modifies nothing

    // A refresh leaves the document unmodified.
    document.modified = false;
    global.NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    EXPECT_FALSE(document.modified);

    // Once the window is gone the posts are skipped.
    main.DestroyWindow();
    global.NotifyChange(nullptr, ChangeHint::TRACK_REMOVED, 0);
    ::PumpPendingMessages();
    // Still six: the refresh posted just before was waiting in the queue when the window was
    // destroyed, so it is not delivered either.
    EXPECT_EQ(main.changes.size(), 6u);
    // The window is a local, and CGlobal must not keep a pointer to it after the test.
    global.SetMainWindow(nullptr);
}

TEST_F(CGlobalTest, HintsDecideModifiedAndSnapshot)
{
    struct Row {
        const char* name;
        UINT hint;
        bool modifies;
        bool snapshots;
    };
    // A refresh or a new selection changes what is shown and not the project. Other hints count as
    // changes, including 0, so an unknown hint costs an extra undo step rather than losing one.
    const Row rows[] = {
        {"refresh", ChangeHint::REFRESH, false, false},
        {"current track", ChangeHint::TRACK_SELECTED, false, false},
        {"current menu", ChangeHint::MENU_SELECTED, false, false},
        {"current play list", ChangeHint::PLAYLIST_SELECTED, false, false},
        {"ordinary change", ChangeHint::TRACK_REMOVED, true, true},
        {"zero", 0, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        document.modified = false;
        document.modifiedCalls = 0;
        // These counters run on through the loop, so each row looks at the difference.
        const int before = project.history.snapshots;
        const unsigned noticesBefore = global.GetChangeNoticeCount();
        log.clear();
        global.NotifyChange(nullptr, row.hint, 0);
        EXPECT_EQ(log.size(), 6u);  // a null sender leaves nobody out
        EXPECT_EQ(document.modified, row.modifies);
        EXPECT_EQ(project.history.snapshots - before, row.snapshots ? 1 : 0);
        // Only a modification counts as a change a running build leaves out.
        EXPECT_EQ(global.GetChangeNoticeCount() - noticesBefore, row.modifies ? 1u : 0u);
    }
}

TEST_F(CGlobalTest, NothingBoundNeverCrashes)
{
    global.SetDocument(nullptr, nullptr);
    global.NotifyChange(nullptr, ChangeHint::TRACK_REMOVED, 0);
    global.SetModified(true, true);
    global.SetModified(false, false);
    EXPECT_EQ(global.GetProjectSizeMB(), 0.0);
    EXPECT_TRUE(global.GetDocumentTitle().IsEmpty());
    global.SetStatusText(u"no status bar");
    // The project is no longer bound, so the change above must not reach its history. The count is
    // still the one from SetUp.
    EXPECT_EQ(project.history.snapshots, 1);
}

TEST_F(CGlobalTest, FailedSnapshotDoesNotStopTheNotification)
{
    project.history.failNextSave = true;
    EXPECT_NO_THROW(global.NotifyChange(nullptr, ChangeHint::TRACK_REMOVED, 0));
    // The change itself has happened even though its undo step could not be saved, so the document
    // still counts as modified and the listeners have been told.
    EXPECT_TRUE(document.modified);
    EXPECT_EQ(log.size(), 6u);
    EXPECT_EQ(project.history.GetUndoCount(), 1);  // the failed one added nothing
    EXPECT_EQ(global.GetChangeDepth(), 0);
}

TEST_F(CGlobalTest, ListenerExceptionLeavesTheDepthBalanced)
{
    // Listener 0 is called first, so the exception leaves NotifyChange in the middle of the
    // broadcast. If the depth stayed above zero, later changes would look nested.
    Listener(0).onChange = [](UINT) { throw std::runtime_error("listener failed"); };
    EXPECT_THROW(global.NotifyChange(nullptr, ChangeHint::TRACK_REMOVED, 0), std::runtime_error);
    EXPECT_EQ(global.GetChangeDepth(), 0);
}

TEST_F(CGlobalTest, SetModifiedMarksAndSnapshotsButNeverClears)
{
    global.SetModified(true, false);
    EXPECT_TRUE(document.modified);
    EXPECT_EQ(project.history.snapshots, 1);
    global.SetModified(true, true);
    EXPECT_EQ(project.history.snapshots, 2);
    document.modifiedCalls = 0;
    // False asks for nothing at all: the document is not called, and the request for a snapshot is
    // ignored. Clearing the flag has to happen elsewhere.
    global.SetModified(false, true);
    EXPECT_TRUE(document.modified);
    EXPECT_EQ(document.modifiedCalls, 0);
    EXPECT_EQ(project.history.snapshots, 2);
}

TEST_F(CGlobalTest, CurrentObjectChangesTellThePropertiesHost)
{
    CDvdKindTag menu(1);
    EXPECT_EQ(global.SetCurrentObject(&menu), &menu);
    // Only slot 2 hears of a new current object, as a refresh without a sender.
    EXPECT_EQ(log, std::vector<std::string>{Heard(2, ChangeHint::REFRESH)});
    EXPECT_EQ(Listener(2).lastSender, nullptr);
    global.SetCurrentObject(&menu);
    // Setting the same object again is not a change, so the log does not grow.
    EXPECT_EQ(log.size(), 1u);
    global.SetDocument(&project, &document);
    // Binding drops the current object even when the project is the one already bound.
    EXPECT_EQ(global.GetCurrentObject(), nullptr);
}

TEST_F(CGlobalTest, CommittingAnEditInProgressAsksTheFocusChainAndTakesTheOwedStep)
{
    EditHolder pane;
    EditHolder field;
    ASSERT_TRUE(pane.CreateMessageWindow(u"pane"));
    // The field is a child of the pane. The request starts at the window with the focus and climbs
    // to its parents until one answers that it held the edit.
    ASSERT_TRUE(field.CreateMessageWindow(u"field", &pane));
    // The focused field holds nothing; its pane holds a typed name.
    pane.holds = true;
    // Does what a real field would: changes the project and reports it from inside the request to
    // commit.
    pane.commit = [this] {
        project.values.push_back(5);
        global.NotifyChange(nullptr, ChangeHint::TRACK_REMOVED, 0);
    };
    field.SetFocus();
    global.CommitPendingEdit();
    EXPECT_EQ(field.asked, 1);
    EXPECT_EQ(pane.asked, 1);
    EXPECT_EQ(project.values, std::vector<int>{5});
    // One from SetUp and one for the typed name.
    EXPECT_EQ(project.history.GetUndoCount(), 2);
    EXPECT_TRUE(document.modified);

    // Typing reported while it goes on (history suspended) owes its step,
    // which the commit takes once; the edit stays in progress until then.
    pane.commit = nullptr;
    global.NoteEditInProgress();
    // While suspended, the history takes no snapshot for the change below. Resuming does not take
    // it either, so the count stays at 2 and the step is owed.
    project.history.Suspend();
    project.values.push_back(6);
    global.NotifyChange(nullptr, ChangeHint::TRACK_REMOVED, 0);
    project.history.Resume();
    EXPECT_EQ(project.history.GetUndoCount(), 2);
    EXPECT_TRUE(global.HasEditInProgress());
    global.CommitPendingEdit();
    EXPECT_FALSE(global.HasEditInProgress());
    // The owed step is taken once. The second commit finds nothing outstanding and adds none.
    EXPECT_EQ(project.history.GetUndoCount(), 3);
    global.CommitPendingEdit();
    EXPECT_EQ(project.history.GetUndoCount(), 3);
    EXPECT_TRUE(project.history.Undo());
    // Undo removes the 6 alone, which shows that the typing had become a step of its own.
    EXPECT_EQ(project.values, std::vector<int>{5});

    // Another current object: the text typed for the old one is committed
    // before the host hears of the new one; a selection that follows a change
    // inside its broadcast commits nothing.
    pane.commit = [this] {
        // Written to the same log the listeners use, so the commit can be placed before or after
        // what they hear.
        log.push_back("commit");
        project.values.push_back(8);
        global.NotifyChange(nullptr, ChangeHint::TRACK_REMOVED, 0);
    };
    log.clear();
    CDvdKindTag menu(1);
    global.SetCurrentObject(&menu);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "commit");
    EXPECT_EQ(log.back(), Heard(2, ChangeHint::REFRESH));
    EXPECT_EQ(project.values, (std::vector<int>{5, 8}));
    // The count is kept before a listener selects another object in the middle of a broadcast. If
    // that asked the windows to commit, they would change the project while it is still announcing
    // a change.
    const int asked = pane.asked;
    CDvdKindTag track(5);
    Listener(0).onChange = [&](UINT hint) {
        if (hint == ChangeHint::TRACK_CHANGED)
            global.SetCurrentObject(&track);
    };
    global.NotifyChange(nullptr, ChangeHint::TRACK_CHANGED, 0);
    EXPECT_EQ(global.GetCurrentObject(), &track);
    EXPECT_EQ(pane.asked, asked);
    // The handlers refer to locals of this test, and the current tag is one of them. They are
    // cleared here, before those locals go out of scope.
    Listener(0).onChange = nullptr;
    pane.commit = nullptr;
    global.SetCurrentObject(nullptr);
}

TEST(CGlobalCurrentObjectTest, ADyingCurrentObjectHandsOverToItsContainer)
{
    // This is the shared instance, which outlives the test, so whatever is bound to it must be
    // unbound at the end.
    CGlobal& global = CGlobal::Instance();
    TestDocument document;
    TestProject project;
    CDvdKindTag menu(1);
    CDvdKindTag track(5);
    struct Row {
        const char* name;
        int kind;
        bool hasMenu;
        bool hasTrack;
        bool hasProject;
        CDvdKindTag* expected;
    };
    // A button, kind 3, falls back to the current menu, then the track, then the project. Kinds 6
    // and 8 skip the menu and try the track first. A menu and a background go straight to the
    // project, whatever else is current.
    const Row rows[] = {
        {"button goes to the current menu", 3, true, true, true, &menu},
        {"button without menu goes to the track", 3, false, true, true, &track},
        {"button with neither goes to the project", 3, false, false, true, &project.projectTag},
        {"chapter mark goes to the track", 6, true, true, true, &track},
        {"subpicture without track goes to the project", 8, true, false, true, &project.projectTag},
        {"a menu goes to the project", 1, true, true, true, &project.projectTag},
        {"background goes to the project", 9, true, true, true, &project.projectTag},
        {"no project leaves nothing current", 3, true, true, false, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        project.currentMenu = row.hasMenu ? &menu : nullptr;
        project.currentTrack = row.hasTrack ? &track : nullptr;
        global.SetDocument(row.hasProject ? &project : nullptr, &document);
        {
            CDvdKindTag dying(row.kind);
            // The tag dies at the closing brace while it is still current, and its destructor sets
            // off the handover checked below.
            global.SetCurrentObject(&dying);
        }
        EXPECT_EQ(global.GetCurrentObject(), row.expected);
    }
    // A tag that is not current changes nothing.
    global.SetDocument(&project, &document);
    global.SetCurrentObject(&menu);
    {
        CDvdKindTag other(3);
    }
    EXPECT_EQ(global.GetCurrentObject(), &menu);
    // Unbound before the tags die, because the current one belongs to this test's stack.
    global.SetDocument(nullptr, nullptr);
}

TEST(CGlobalCurrentObjectTest, ACurrentObjectThatDiesIsLetGoByThePropertiesHostAlone)
{
    // The host hears it while the object dies, with its container current
    // already; no listener hears a change.
    CGlobal& global = CGlobal::Instance();
    TestDocument document;
    TestProject project;
    std::vector<std::string> log;
    TestListener tree(0, log);
    TestListener host(2, log);
    global.SetListener(&tree, 0);
    global.SetListener(&host, 2);
    global.SetDocument(&project, &document);
    CDvdKindTag menu(1);
    project.currentMenu = &menu;
    CDvdKindTag* currentWhenGone = nullptr;
    // Looks at the current object during the call, not after it: the host must already find the
    // container there when it lets go of the dying object.
    host.onGone = [&] { currentWhenGone = global.GetCurrentObject(); };
    {
        CDvdKindTag button(3);
        global.SetCurrentObject(&button);
        // Removes the refresh from the selection, leaving just what the death itself causes.
        log.clear();
    }
    EXPECT_EQ(log, std::vector<std::string>{"2:gone"});
    EXPECT_EQ(currentWhenGone, &menu);
    {
        CDvdKindTag other(3);
    }
    // This tag was never current, so the host is not told of its death.
    EXPECT_EQ(log.size(), 1u);
    // A project unbound with an object current: its objects die unannounced.
    global.SetDocument(nullptr, nullptr);
    // The menu was current, so unbinding adds a second entry. Binding again with nothing current
    // adds none.
    EXPECT_EQ(log, (std::vector<std::string>{"2:gone", "2:gone"}));
    global.SetDocument(&project, &document);
    EXPECT_EQ(log.size(), 2u);
    // The listeners live on this stack and the instance does not, so their slots are emptied
    // before they go.
    global.SetListener(nullptr, 0);
    global.SetListener(nullptr, 2);
    global.SetDocument(nullptr, nullptr);
}

// Counts its destructor calls through a reference, so the counter must outlive the objects.
struct Counted : CObject {
    explicit Counted(int& deaths) : m_deaths(deaths) {}
    ~Counted() override { ++m_deaths; }
    int& m_deaths;
};

TEST_F(CGlobalTest, CopiedSelectionOwnsItsObjects)
{
    int deaths = 0;
    EXPECT_EQ(global.GetSelectedItem(), nullptr);
    // Ownership passes to CGlobal with the next call, so the test does not delete it.
    auto* first = new Counted(deaths);
    global.SetSelection(first);
    EXPECT_EQ(global.GetSelectedItem(), first);
    std::vector<CObject*> list = {new Counted(deaths), new Counted(deaths)};
    global.SetSelectionList(list);
    // Setting a new selection deletes the old one. The first of the list then counts as the
    // selected item.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(global.GetSelectedItem(), list[0]);
    EXPECT_EQ(global.GetSelection().size(), 2u);
    global.ClearSelection();
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(global.GetSelectedItem(), nullptr);

    {
        CGlobal local;
        // Not cleared by hand: the destructor of CGlobal has to delete what is still selected.
        local.SetSelection(new Counted(deaths));
    }
    EXPECT_EQ(deaths, 4);
}

TEST_F(CGlobalTest, InterfaceColours)
{
    // Index 0 and 1 are the theme colours and 2 to 5 are fixed; a number outside the table gives
    // white. A COLORREF has blue in its high byte, so 0xE1FFFF is red 255, green 255 and blue 225.
    const std::pair<int, COLORREF> rows[] = {
        {0, RGB(246, 246, 246)}, {1, RGB(221, 221, 221)}, {2, 0x000000}, {3, 0x888888},
        {4, 0xAAAAAA},           {5, 0xE1FFFF},           {6, 0xFFFFFF}, {100, 0xFFFFFF},
        {-1, 0xFFFFFF},
    };
    for (const auto& [index, colour] : rows) {
        SCOPED_TRACE(index);
        EXPECT_EQ(global.GetColor(index), colour);
    }
    global.SetThemeColors(RGB(1, 2, 3), RGB(4, 5, 6));
    EXPECT_EQ(global.GetColor(0), RGB(1, 2, 3));
    EXPECT_EQ(global.GetColor(1), RGB(4, 5, 6));
}

TEST_F(CGlobalTest, FileHeaderBytesAndVersions)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        global.SerializeFileHeader(ar);
        ar << 42;
        // Closing flushes the archive's buffer; before that the file may lack some of the bytes
        // compared below.
        ar.Close();
    }
    // The header takes twelve bytes, a four-byte mark and an eight-byte version, and the int after
    // it takes four more, sixteen in total.
    const std::vector<BYTE> expected = {0xBA, 0xBE, 0xCA, 0xFE, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,
                                        42,   0,    0,    0};
    ASSERT_EQ(file.GetLength(), expected.size());
    EXPECT_EQ(std::vector<BYTE>(file.GetBufferPtr(), file.GetBufferPtr() + expected.size()),
              expected);

    // Read back as a document's archive: version 1.0, continuing after byte 12.
    int document = 0;
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        // Marks the archive as belonging to a document. There is no CDocument behind this address,
        // so it may be compared but not used as an object.
        ar.m_pDocument = reinterpret_cast<CDocument*>(&document);
        global.SerializeFileHeader(ar);
        EXPECT_EQ(global.GetFileVersion(ar), 1.0);
        int value = 0;
        ar >> value;
        EXPECT_EQ(value, 42);
    }

    // A file without the magic is version 0.0 and is read from its first byte.
    CMemFile old;
    {
        CArchive ar(&old, CArchive::store);
        // The first number fills the four bytes where the mark would be. Looking for the mark
        // reads them, so they must be given back for the 7 to be read below.
        ar << 7 << 8;
        ar.Close();
    }
    old.SeekToBegin();
    {
        CArchive ar(&old, CArchive::load);
        // The same address as before, for which version 1.0 was found. Reading this header has to
        // replace it with 0.0.
        ar.m_pDocument = reinterpret_cast<CDocument*>(&document);
        global.SerializeFileHeader(ar);
        EXPECT_EQ(global.GetFileVersion(ar), 0.0);
        int a = 0, b = 0;
        ar >> a >> b;
        EXPECT_EQ(a, 7);
        EXPECT_EQ(b, 8);
        // Any archive that belongs to no document reads as 1.0.
        CArchive other(&old, CArchive::load);
        EXPECT_EQ(global.GetFileVersion(other), 1.0);
    }

    // Shorter than four bytes: the archive exception of a truncated file.
    BYTE two[2] = {0xBA, 0xBE};
    CMemFile tiny(two, sizeof two);
    CArchive ar(&tiny, CArchive::load);
    // Two bytes cannot be told apart from a damaged file, even though they match the start of the
    // mark, so this is an error and not version 0.0.
    EXPECT_THROW(global.SerializeFileHeader(ar), CArchiveException);
}

class TestStatusBar : public CGlobalStatusBar {
public:
    void SetStatusText(const CString& text) override { shown.push_back(text); }
    std::vector<CString> shown;
};

TEST_F(CGlobalTest, ShellServices)
{
    EXPECT_EQ(global.GetProjectSizeMB(), 123.5);
    document.path = u"/home/u/My.Project.tqp";
    // Folder and last extension are removed, while the earlier dot in the name stays.
    EXPECT_EQ(global.GetDocumentTitle(), u"My.Project");
    document.path = u"";
    EXPECT_TRUE(global.GetDocumentTitle().IsEmpty());

    TestStatusBar bar;
    global.SetStatusBar(&bar);
    global.SetStatusText(u"Building");
    // A null text still reaches the bar as a second call, so it is not skipped.
    global.SetStatusText(nullptr);
    ASSERT_EQ(bar.shown.size(), 2u);
    EXPECT_EQ(bar.shown[0], u"Building");
    // The bar is a local and dies before CGlobal, so its pointer is taken back.
    global.SetStatusBar(nullptr);
}

}  // namespace
