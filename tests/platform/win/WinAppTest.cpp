// Application, document, view and frame: command routing, update-UI,
// accelerators, New/Open/Save As, the recent files, the hand-over of a path
// from a second process and the registered file type.

#include "platform/lang/CLangModule.h"
#include "platform/mfc/CStringQt.h"
#include "platform/win/CFileDialog.h"
#include "platform/win/CWinApp.h"
#include "platform/win/WinControls.h"
#include "platform/win/WinHost.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/platform/win/WinTestWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

constexpr UINT kPostedMessage = WM_USER + 1;

constexpr UINT kDocOnly = 300;
constexpr UINT kGreyed = 301;
constexpr UINT kChecked = 302;

class TestDoc : public CDocument {
    DECLARE_DYNCREATE(TestDoc)
public:
    CString text;
    int docCommands = 0;
    int undos = 0;
    bool canUndo = false;
    // Runs in the middle of a save, its text stored but not yet written out.
    std::function<void()> whileStoring;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << text;
            if (whileStoring)
                whileStoring();
        } else {
            ar >> text;
        }
    }
    void DeleteContents() override { text.Empty(); }

protected:
    void OnDocOnly() { ++docCommands; }
    void OnUndo() { ++undos; }
    void OnUpdateUndo(CCmdUI* ui) { ui->Enable(canUndo); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TestDoc, CDocument)
BEGIN_MESSAGE_MAP(TestDoc, CDocument)
    ON_COMMAND(kDocOnly, OnDocOnly)
    ON_COMMAND(ID_EDIT_UNDO, OnUndo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateUndo)
END_MESSAGE_MAP()

class TestView : public CView {
    DECLARE_DYNCREATE(TestView)
public:
    static inline int live = 0;
    TestView() { ++live; }
    ~TestView() override { --live; }
};
IMPLEMENT_DYNCREATE(TestView, CView)

class TestFrame : public CFrameWnd {
    DECLARE_DYNCREATE(TestFrame)
public:
    static inline int live = 0;
    TestFrame() { ++live; }
    ~TestFrame() override { --live; }

protected:
    void OnGreyed() {}
    void OnUpdateGreyed(CCmdUI* ui) { ui->Enable(FALSE); }
    void OnChecked() {}
    void OnUpdateChecked(CCmdUI* ui) { ui->SetCheck(1); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TestFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
    ON_COMMAND(kGreyed, OnGreyed)
    ON_UPDATE_COMMAND_UI(kGreyed, OnUpdateGreyed)
    ON_COMMAND(kChecked, OnChecked)
    ON_UPDATE_COMMAND_UI(kChecked, OnUpdateChecked)
END_MESSAGE_MAP()

const char kResource[] =
    "[strings]\n0xE000 = Tester\n0xF103 = Save changes to %s?\n0xF101 = Cannot open %s.\n"
    "[docstrings]\n22 = \\nProject\\nProject\\nTest projects (*.tqp)\\n.tqp\\nTester.Project\\nTest project\n"
    "[menu 22]\npopup &Edit\nitem 57643 &Undo\\tCtrl+Z\nitem 301 &Greyed\nitem 302 &Checked\nend\n"
    "[accelerators 22]\nCtrl+Z = 57643\n";

// An application whose idle work a test may take over.
class IdleApp : public CWinApp {
public:
    std::function<BOOL(LONG)> idle;
    BOOL OnIdle(LONG count) override { return idle ? idle(count) : CWinApp::OnIdle(count); }
};

struct AppFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<IdleApp> app;
    std::vector<std::string> failures;

    void SetUp() override
    {
        const QString res = dir.path() + QStringLiteral("/test.res");
        QFile file(res);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kResource);
        file.close();
        ASSERT_TRUE(CLangModule::Get().LoadFile(res.toStdString()));
        CModalResponder::Get().SetTestMode(true);
        CModalResponder::Get().SetFailureHook([this](const std::string& what) { failures.push_back(what); });
        app = std::make_unique<IdleApp>();
        app->SetRegistryKey(u"TestMaker");
        app->LoadStdProfileSettings(4);
        app->AddDocTemplate(new CSingleDocTemplate(22, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame),
                                                   RUNTIME_CLASS(TestView)));
        app->OnFileNew();
        ASSERT_NE(Frame(), nullptr);
    }
    void TearDown() override
    {
        EXPECT_EQ(CModalResponder::Get().Clear(), 0u);
        CModalResponder::Get().SetFailureHook(nullptr);
        // As the program ends: the frame is destroyed before the application.
        if (app && app->m_pMainWnd)
            app->m_pMainWnd->DestroyWindow();
        app.reset();
        EXPECT_EQ(TestFrame::live, 0) << "every frame the template made is freed";
        EXPECT_EQ(TestView::live, 0);
        CLangModule::Get().Unload();
    }
    TestFrame* Frame() { return static_cast<TestFrame*>(app->m_pMainWnd); }
    TestDoc* Doc() { return static_cast<TestDoc*>(app->GetDocTemplate()->GetDocument()); }
    CString PathIn(const char* name) { return FromQString(dir.path() + QLatin1Char('/') + QLatin1String(name)); }
};

TEST_F(AppFixture, DocumentOnlyCommandReachesTheDocument)
{
    Frame()->SendMessage(WM_COMMAND, MAKEWPARAM(kDocOnly, 0), 0);
    EXPECT_EQ(Doc()->docCommands, 1);
    EXPECT_EQ(Doc()->GetTitle(), CString(u"Project"));
    ASSERT_NE(Frame()->GetActiveView(), nullptr);
    EXPECT_EQ(Frame()->GetActiveView()->GetDocument(), Doc());
}

TEST_F(AppFixture, UpdateUiGreysAMenuItemAndChecksAToolButton)
{
    CMenu* edit = Frame()->GetMenu()->GetSubMenu(0);
    ASSERT_NE(edit, nullptr);
    CModalResponder::Get().LoadCommand(kGreyed);
    EXPECT_EQ(edit->TrackPopupMenu(TPM_RETURNCMD, 0, 0, Frame()), 0) << "a greyed item cannot be chosen";
    const auto seen = CModalResponder::Get().LastSeen(CModalResponder::Kind::PopupMenu);
    ASSERT_EQ(seen.items.size(), 3u);
    EXPECT_TRUE(seen.items[0].second & MF_GRAYED) << "undo has nothing to undo";
    EXPECT_TRUE(seen.items[1].second & MF_GRAYED);
    EXPECT_TRUE(seen.items[2].second & MF_CHECKED);
    CButton tool;
    ASSERT_TRUE(tool.Create(u"Check", WS_CHILD | WS_VISIBLE | BS_CHECKBOX | BS_PUSHLIKE, RECT{0, 0, 30, 20}, Frame(), kChecked));
    Frame()->AddIdleUpdateControl(&tool, kChecked);
    app->OnIdle(0);
    EXPECT_EQ(tool.GetCheck(), BST_CHECKED);
}

// Tool bars sit anywhere below the frame (its own bar, the editors' bars
// inside panes): each hears the idle update-UI once per idle pass.
TEST_F(AppFixture, IdleUpdateReachesEveryWindowBelowTheFrame)
{
    std::vector<LoggedMessage> log;
    LoggingWnd pane, bar;
    pane.log = &log;
    bar.log = &log;
    ASSERT_TRUE(pane.CreateEx(0, nullptr, u"pane", WS_CHILD | WS_VISIBLE, RECT{0, 0, 60, 40}, Frame(), 1));
    ASSERT_TRUE(bar.CreateEx(0, nullptr, u"bar", WS_CHILD | WS_VISIBLE, RECT{0, 0, 60, 20}, &pane, 2));
    app->OnIdle(0);
    std::vector<HWND> reached;
    for (const LoggedMessage& m : log)
        if (m.message == WM_IDLEUPDATECMDUI && m.wParam == TRUE)
            reached.push_back(m.hwnd);
    EXPECT_EQ(reached, (std::vector<HWND>{pane.m_hWnd, bar.m_hWnd}));
}

// The run loop does its idle work once after something was handled, not on
// every wake-up: a message posted while nothing else happens is followed by
// one idle pass, and a quiet loop does no idle work.
TEST_F(AppFixture, RunDoesTheIdleWorkOnceAfterWhatItHandled)
{
    std::vector<LoggedMessage> log;
    LoggingWnd pane;
    pane.log = &log;
    ASSERT_TRUE(pane.CreateEx(0, nullptr, u"pane", WS_CHILD | WS_VISIBLE, RECT{0, 0, 60, 40}, Frame(), 1));
    // The end is timed from the post, so a slow start cannot end the loop before it.
    QTimer::singleShot(150, [&] {
        pane.PostMessage(kPostedMessage);
        QTimer::singleShot(250, [&] { Frame()->DestroyWindow(); });
    });
    app->Run();
    const auto isIdlePass = [](const LoggedMessage& m) { return m.message == WM_IDLEUPDATECMDUI; };
    const auto posted =
        std::find_if(log.begin(), log.end(), [](const LoggedMessage& m) { return m.message == kPostedMessage; });
    ASSERT_NE(posted, log.end());
    EXPECT_EQ(std::count_if(posted, log.end(), isIdlePass), 1) << "one pass after the posted message";
    EXPECT_LE(std::count_if(log.begin(), posted, isIdlePass), 3) << "passes before it, with little to handle";
}

// What a worker sends, many times a second as a build reports, brings the
// idle work only now and then, not after each message; its last message is
// still followed by a pass, so what the end of the work changes (the tool
// bar's Build button) shows.
TEST_F(AppFixture, RunDoesTheIdleWorkNowAndThenWhileAWorkerReports)
{
    std::vector<LoggedMessage> log;
    LoggingWnd pane;
    pane.log = &log;
    ASSERT_TRUE(pane.CreateEx(0, nullptr, u"pane", WS_CHILD | WS_VISIBLE, RECT{0, 0, 60, 40}, Frame(), 1));
    const HWND target = pane.m_hWnd;
    std::atomic<bool> done = false;
    std::chrono::steady_clock::duration spent{};
    std::thread worker([&] {
        // Once the start's events are over.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto begin = std::chrono::steady_clock::now();
        for (WPARAM i = 0; i < 300; ++i) {
            ::SendMessage(target, kPostedMessage, i, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        spent = std::chrono::steady_clock::now() - begin;
        done = true;
    });
    // The loop ends a while after the worker.
    std::chrono::steady_clock::time_point doneSeen;
    QTimer end;
    QObject::connect(&end, &QTimer::timeout, [&] {
        if (!done)
            return;
        if (doneSeen == std::chrono::steady_clock::time_point{})
            doneSeen = std::chrono::steady_clock::now();
        else if (std::chrono::steady_clock::now() - doneSeen > std::chrono::milliseconds(500) && app->m_pMainWnd)
            app->m_pMainWnd->DestroyWindow();
    });
    end.start(50);
    app->Run();
    worker.join();
    const auto isIdlePass = [](const LoggedMessage& m) { return m.message == WM_IDLEUPDATECMDUI; };
    const auto isReport = [](const LoggedMessage& m) { return m.message == kPostedMessage; };
    const auto first = std::find_if(log.begin(), log.end(), isReport);
    const auto last = std::find_if(log.rbegin(), log.rend(), isReport).base();
    ASSERT_NE(first, log.end());
    EXPECT_EQ(std::count_if(first, last, isReport), 300);
    const auto passes = std::count_if(first, last, isIdlePass);
    EXPECT_LE(passes, spent / CWinApp::kOtherThreadIdleGap + 2)
        << "in " << std::chrono::duration_cast<std::chrono::milliseconds>(spent).count() << " ms of reports";
    EXPECT_GE(std::count_if(last, log.end(), isIdlePass), 1) << "a pass after the last report";
}

// While OnIdle asks for more, the loop comes round again at once, though
// nothing else comes to wake it.
TEST_F(AppFixture, RunCallsOnIdleAgainWhileItAsksForMore)
{
    // Armed once the start's events are over: a message posted from a worker
    // (nothing of Qt's own on this thread to wake the loop), then idle work.
    std::vector<LONG> counts;
    std::atomic<bool> armed = false;
    const HWND frame = Frame()->m_hWnd;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        armed = true;
        ::PostMessage(frame, WM_NULL, 0, 0);
    });
    app->idle = [&](LONG count) {
        if (!armed)
            return FALSE;
        counts.push_back(count);
        if (count < 3)
            return TRUE;
        Frame()->DestroyWindow();
        return FALSE;
    };
    // Ends a loop that fell asleep instead; gone with the test.
    QTimer asleep;
    asleep.setSingleShot(true);
    QObject::connect(&asleep, &QTimer::timeout, [&] {
        if (app->m_pMainWnd && ::IsWindow(app->m_pMainWnd->m_hWnd))
            app->m_pMainWnd->DestroyWindow();
    });
    asleep.start(5000);
    app->Run();
    worker.join();
    EXPECT_EQ(counts, (std::vector<LONG>{0, 1, 2, 3}));
}

TEST_F(AppFixture, CtrlZGivesUndoOnlyWhileEnabled)
{
    QWidget* view = WinHost::FromWnd(Frame()->GetActiveView())->Widget();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Doc()->undos, 0);
    Doc()->canUndo = true;
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Doc()->undos, 1);
}

TEST_F(AppFixture, NewOpenAndSaveAsRoundTrip)
{
    Doc()->text = u"menus and tracks";
    Doc()->SetModifiedFlag();
    CModalResponder::Get().LoadPaths({PathIn("first")});
    Frame()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_SAVE_AS, 0), 0);
    EXPECT_EQ(Doc()->GetPathName(), PathIn("first.tqp")) << "the default extension is added";
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Doc()->GetTitle(), CString(u"first.tqp"));
    app->OnFileNew();
    EXPECT_TRUE(Doc()->text.IsEmpty());
    CModalResponder::Get().LoadPaths({PathIn("first.tqp")});
    app->OnFileOpen();
    EXPECT_EQ(Doc()->text, CString(u"menus and tracks"));
    // Unsaved changes are asked about; Cancel keeps them.
    Doc()->SetModifiedFlag();
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDCANCEL);
    app->OnFileNew();
    EXPECT_EQ(Doc()->text, CString(u"menus and tracks"));
    EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text,
              CString(u"Save changes to first.tqp?"));
    Doc()->SetModifiedFlag(FALSE);
    // A damaged file is refused with the framework's message.
    QFile bad(ToQString(PathIn("bad.tqp")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\xFF\xFF\xFF\xFF\xFF", 5);
    bad.close();
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    EXPECT_EQ(app->OpenDocumentFile(PathIn("bad.tqp")), nullptr);
    EXPECT_TRUE(failures.empty());
}

// A save replaces only the file this document read or last wrote: another
// program's change since is asked about (No keeps it), whether it replaced
// the file or wrote into it; the document's own last save asks nothing.
TEST_F(AppFixture, ASaveAsksBeforeReplacingAnotherProgramsChange)
{
    const QString path = ToQString(PathIn("p.tqp"));
    const auto bytes = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto stored = [](const CString& text) {
        TestDoc other;
        other.text = text;
        CMemFile memory;
        CArchive archive(&memory, CArchive::store);
        other.Serialize(archive);
        archive.Close();
        std::vector<BYTE> data(std::size_t(memory.GetLength()));
        memory.SeekToBegin();
        memory.Read(data.data(), UINT(data.size()));
        return QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    };
    struct Change {
        const char* name;
        std::function<void()> write;
    };
    const Change changes[] = {
        {"replaced by another program's save",
         [&] {
             QFile other(path + QStringLiteral(".other"));
             ASSERT_TRUE(other.open(QIODevice::WriteOnly));
             other.write(stored(u"theirs"));
             other.close();
             ASSERT_EQ(::rename(QFile::encodeName(other.fileName()).constData(), QFile::encodeName(path).constData()), 0);
         }},
        {"written in place, its size kept",
         [&] {
             QFile same(path);
             ASSERT_TRUE(same.open(QIODevice::ReadWrite));
             const QByteArray old = same.readAll();
             same.seek(0);
             same.write(QByteArray(old.size(), 'x'));
             same.close();
             // A time of its own, as a later write has: the stamp's resolution is not the test's.
             const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
         }},
    };
    Doc()->text = u"mine";
    ASSERT_TRUE(Doc()->DoSave(PathIn("p.tqp")));
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.write();
        const QByteArray theirs = bytes();
        Doc()->text = u"mine again";
        Doc()->SetModifiedFlag();
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDNO);
        EXPECT_FALSE(Doc()->DoFileSave());
        EXPECT_EQ(bytes(), theirs);
        EXPECT_TRUE(Doc()->IsModified());
        const CModalResponder::Seen asked = CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox);
        EXPECT_NE(asked.text.Find(u"p.tqp"), -1) << asked.text.ToUtf8();
        EXPECT_NE(asked.text.Find(u"changed by another program"), -1) << asked.text.ToUtf8();
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDYES);
        EXPECT_TRUE(Doc()->DoFileSave());
        EXPECT_EQ(bytes(), stored(u"mine again"));
        // The file as this document wrote it: the next save asks nothing.
        Doc()->text = u"mine once more";
        EXPECT_TRUE(Doc()->DoFileSave());
        EXPECT_EQ(bytes(), stored(u"mine once more"));
    }
    // Opened, then changed by another program: asked about too.
    Doc()->SetModifiedFlag(FALSE);
    ASSERT_NE(app->OpenDocumentFile(PathIn("p.tqp")), nullptr);
    changes[0].write();
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDNO);
    EXPECT_FALSE(Doc()->DoFileSave());
    EXPECT_EQ(bytes(), stored(u"theirs"));
    EXPECT_TRUE(failures.empty());
}

// Two saves of one file at once (two copies of the program) each write a
// temporary file of their own: the one renamed last is the file, whole.
TEST_F(AppFixture, SavesAtOnceEachWriteTheirOwnTemporaryFile)
{
    TestDoc second;
    second.text = u"the second copy's project";
    Doc()->text = u"the first copy's project, a little longer";
    Doc()->whileStoring = [&] { EXPECT_TRUE(second.OnSaveDocument(PathIn("p.tqp"))); };
    EXPECT_TRUE(Doc()->OnSaveDocument(PathIn("p.tqp")));
    Doc()->whileStoring = nullptr;
    TestDoc read;
    CFile file;
    ASSERT_TRUE(file.Open(PathIn("p.tqp"), CFile::modeRead));
    CArchive archive(&file, CArchive::load);
    read.Serialize(archive);
    archive.Close();
    EXPECT_EQ(read.text, Doc()->text);
    EXPECT_EQ(QFileInfo(ToQString(PathIn("p.tqp"))).size(), qint64(file.GetLength()));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.saving")}, QDir::Files), QStringList{});
    EXPECT_TRUE(failures.empty());
}

// A copy killed in the middle of a save leaves its temporary file beside the
// project. The next save of that project, or its next open, removes what
// earlier saves of it left, and only that: a save still under way (its file
// held, here by this process as another copy holds it) and the files of other
// names stay.
TEST_F(AppFixture, ASaveOrAnOpenRemovesWhatAKilledSaveLeftBehind)
{
    Doc()->text = u"the project";
    ASSERT_TRUE(Doc()->DoSave(PathIn("p.tqp")));
    const auto make = [&](const char* name) {
        QFile file(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name;
        file.write("half a project");
    };
    const char* const kept[] = {
        "q.tqp.5k2j9x.saving",     // another project's
        "p.tqp.saving",            // no random part
        "p.tqp.5K2J9X.saving",     // not a save's random part
        "p.tqp.old.5k2j9x.saving", // the project p.tqp.old's
        "p.tqp.5k2j9x.saving.txt",
    };
    for (const char* name : kept)
        make(name);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("p.tqp.f0lder.saving")));
    // Another copy's save in progress: its file held locked while it writes.
    const QString writing = dir.filePath(QStringLiteral("p.tqp.w1r1t1ng.saving"));
    const int held = ::open(QFile::encodeName(writing).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // The names beside the project, in order, as one text.
    const auto left = [&] {
        QStringList names =
            QDir(dir.path()).entryList({QStringLiteral("*.saving*")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        names.sort();
        return names.join(u' ').toStdString();
    };
    const auto without = [](std::string names, const std::string& name) {
        return names.erase(names.find(name), name.size() + 1);
    };
    std::string expected = left();
    struct Way {
        const char* name;
        std::function<bool()> run;
    };
    const Way ways[] = {
        {"the next save", [&] { return Doc()->DoFileSave() != FALSE; }},
        {"the next open", [&] { return app->OpenDocumentFile(PathIn("p.tqp")) != nullptr; }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        make("p.tqp.1x7q0b3k.saving");
        make("p.tqp.zz9.saving");
        ASSERT_NE(left(), expected);
        EXPECT_TRUE(way.run());
        EXPECT_EQ(left(), expected);
    }
    EXPECT_TRUE(QFileInfo::exists(writing));
    ::close(held);
    // Let go (the copy ended without finishing): the next save removes it.
    EXPECT_TRUE(Doc()->DoFileSave());
    EXPECT_EQ(left(), without(expected, "p.tqp.w1r1t1ng.saving"));
    EXPECT_TRUE(failures.empty());
}

TEST_F(AppFixture, ClosingTheFrameFreesItAndTheNextDocumentGetsANewOne)
{
    struct Way {
        const char* name;
        std::function<void(AppFixture&)> close;
    };
    const Way ways[] = {
        {"close box", [](AppFixture& f) { f.Frame()->SendMessage(WM_CLOSE); }},
        {"DestroyWindow", [](AppFixture& f) { f.Frame()->DestroyWindow(); }},
        {"File Exit", [](AppFixture& f) { f.Frame()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_APP_EXIT, 0), 0); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_NE(Frame(), nullptr);
        ASSERT_EQ(TestFrame::live, 1);
        way.close(*this);
        EXPECT_EQ(app->m_pMainWnd, nullptr);
        EXPECT_EQ(TestFrame::live, 0);
        EXPECT_EQ(TestView::live, 0);
        EXPECT_EQ(Doc()->GetViews().size(), 0u);
        // The template must not reuse the frame that freed itself.
        app->OnFileNew();
        ASSERT_NE(Frame(), nullptr);
        EXPECT_TRUE(::IsWindow(Frame()->m_hWnd));
        Frame()->SendMessage(WM_COMMAND, MAKEWPARAM(kDocOnly, 0), 0);
        EXPECT_EQ(Doc()->docCommands, 1);
        Doc()->docCommands = 0;
    }
    // The application ending with the frame open closes it too.
    app.reset();
    EXPECT_EQ(TestFrame::live, 0);
    EXPECT_EQ(TestView::live, 0);
}

TEST_F(AppFixture, FourRecentFilesNewestFirstAndKeptInTheStore)
{
    for (const char* name : {"a.tqp", "b.tqp", "c.tqp", "d.tqp", "e.tqp", "c.tqp"})
        app->AddToRecentFileList(PathIn(name));
    const std::vector<CString> expected{PathIn("c.tqp"), PathIn("e.tqp"), PathIn("d.tqp"), PathIn("b.tqp")};
    EXPECT_EQ(app->GetRecentFiles(), expected);
    app->LoadStdProfileSettings(4);
    EXPECT_EQ(app->GetRecentFiles(), expected);
    EXPECT_EQ(app->GetProfileString(u"Recent File List", u"File1"), PathIn("c.tqp"));
}

TEST_F(AppFixture, SecondProcessHandsOverItsPathAndExits)
{
    app->EnableShellOpen();
    QProcess second;
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/tq_win_shellopen_client");
    second.start(helper, {ToQString(CWinApp::ShellOpenServerName()), ToQString(PathIn("handed.tqp"))});
    Doc()->text = u"handed over";
    Doc()->OnSaveDocument(PathIn("handed.tqp"));
    Doc()->text.Empty();
    ASSERT_TRUE(second.waitForStarted(5000));
    PumpMessagesUntil([&] { return second.state() == QProcess::NotRunning; }, 20000);
    EXPECT_EQ(second.exitCode(), 0) << "the second process exits once the path is taken";
    EXPECT_EQ(Doc()->GetPathName(), PathIn("handed.tqp"));
    EXPECT_EQ(Doc()->text, CString(u"handed over"));
}

TEST_F(AppFixture, FileTypeLandsUnderTheDataFolder)
{
    app->RegisterShellFileTypes();
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    QFile xml(data + QStringLiteral("/mime/packages/") + base + QStringLiteral(".xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray mime = xml.readAll();
    EXPECT_TRUE(mime.contains("application/x-tester-project"));
    EXPECT_TRUE(mime.contains("*.tqp"));
    QFile desktop(data + QStringLiteral("/applications/") + base + QStringLiteral(".desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    EXPECT_TRUE(desktop.readAll().contains("MimeType=application/x-tester-project;"));
}

// On a full disk every file this layer writes whole keeps the bytes it had, and the failure
// names the file and the reason: the project saved over in a box, the file type's MIME
// package and desktop entry (written at each start) in the program's output. A small file
// showed it: the write was taken into a buffer and the failed flush went unreported, so the
// file was replaced by an empty one.
TEST_F(AppFixture, AFullDiskKeepsEveryFileAndSaysWhy)
{
    fixtures::FullDisk disk((dir.path() + QStringLiteral("/full")).toStdString());
    if (!disk.Mounted())
        GTEST_SKIP() << "no small file system can be mounted here (it needs root)";
    const QString full = QString::fromStdString(disk.Folder());
    struct DataHome {
        QByteArray was = qgetenv("XDG_DATA_HOME");
        ~DataHome() { qputenv("XDG_DATA_HOME", was); }
    } dataHome;
    qputenv("XDG_DATA_HOME", full.toUtf8());
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    const QString project = full + QStringLiteral("/kept.tqp");
    const QString files[] = {project, full + QStringLiteral("/mime/packages/") + base + QStringLiteral(".xml"),
                             full + QStringLiteral("/applications/") + base + QStringLiteral(".desktop")};
    const QByteArray old = "the bytes that were there";
    for (const QString& path : files) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    // The desktop's caches are there, so no update of them starts.
    for (const char* cache : {"/mime/mime.cache", "/applications/mimeinfo.cache"})
        ASSERT_TRUE(QFile(full + QLatin1String(cache)).open(QIODevice::WriteOnly));
    ASSERT_TRUE(disk.Fill());

    Doc()->text = u"menus and tracks";
    Doc()->SetModifiedFlag();
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    EXPECT_FALSE(Doc()->DoSave(FromQString(project)));
    EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text,
              FromQString(QStringLiteral("Cannot save %1.\nNo space left on device.").arg(project)));
    EXPECT_TRUE(Doc()->GetPathName().IsEmpty());
    EXPECT_TRUE(Doc()->IsModified());

    static QStringList* said = nullptr;
    QStringList warnings;
    said = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        said->append(text);
    });
    app->RegisterShellFileTypes();
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, (QStringList{QStringLiteral("Cannot write %1: No space left on device").arg(files[1]),
                                     QStringLiteral("Cannot write %1: No space left on device").arg(files[2])}));

    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), old);
        const QFileInfo info(path);
        EXPECT_EQ(QDir(info.path()).entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
                  QStringList())
            << "no new file is left behind";
    }
    EXPECT_TRUE(failures.empty());
}

TEST(ShellOpenCommandTest, OnlyOneQuotedPathIsTaken)
{
    struct Row {
        const char16_t* command;
        bool ok;
        const char16_t* path;
    };
    const Row rows[] = {
        {u"[open(\"/home/u/a b.tqp\")]", true, u"/home/u/a b.tqp"},
        {u"[OPEN(\"/x.tqp\")]", true, u"/x.tqp"},
        {u"[open(\"\")]", false, u""},
        {u"[open(\"/a\")][open(\"/b\")]", false, u""},
        {u"[print(\"/x.tqp\")]", false, u""},
        {u"[open(\"/x\ny\")]", false, u""},
        {u"open /x.tqp", false, u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(ToQString(row.command).toStdString());
        CString path;
        EXPECT_EQ(ParseShellOpenCommand(row.command, &path), row.ok ? TRUE : FALSE);
        if (row.ok) {
            EXPECT_EQ(path, CString(row.path));
        }
    }
}

}  // namespace

TEST(FileDialogFilterTest, ThePatternsShowOnce)
{
    struct Row {
        const char* name;
        const char16_t* filterName;
        const char16_t* patterns;
        const char16_t* shown;
    };
    const Row rows[] = {
        {"NameWithoutPatterns", u"Projects", u"*.tqp", u"Projects (*.tqp)"},
        {"NameShowingThem", u"Thornquaile projects (*.tqp)", u"*.tqp", u"Thornquaile projects (*.tqp)"},
        {"SeveralSeparatedBySemicolons", u"Pictures (*.jpg;*.png)", u"*.jpg;*.png", u"Pictures (*.jpg *.png)"},
        {"OtherPatternsInTheName", u"Old (*.txt)", u"*.lst", u"Old (*.txt) (*.lst)"},
        {"AnotherOrderIsAnotherList", u"Pictures (*.png;*.jpg)", u"*.jpg;*.png", u"Pictures (*.png;*.jpg) (*.jpg *.png)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FileDialogFilterText(row.filterName, row.patterns), CString(row.shown));
    }
}
