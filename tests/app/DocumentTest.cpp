/*
 * Drives the application's document through undo, redo, open and save, and checks what each leaves
 * behind. Each test begins with a freshly started application whose change notices also reach a
 * recorder in a listener slot. Changes are made by renaming the project and then reporting it,
 * since the report is what takes the undo step. Saved files are judged by comparing their bytes
 * with the project serialized in memory. Message boxes and file dialogs are answered from queues,
 * so an answer has to be loaded before the call that asks for it.
 */
#include "AppTestSupport.h"

#include "model/objects/ProjectFile.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Keeps the hints in order of arrival and drops sender and parameter, so comparing the whole list
// checks both which notices came and how many.
class Recorder : public CProjectListener {
public:
    std::vector<UINT> hints;
    void OnProjectChange(CProjectListener*, UINT hint, LPARAM) override { hints.push_back(hint); }
};

// Both sides hold UTF-16, so the units pass over without conversion. The pointer belongs to path
// and ends at its first null.
CString ToPath(const QString& path)
{
    return CString(reinterpret_cast<const char16_t*>(path.utf16()));
}

// A file that cannot be opened gives the same empty result as an empty one, so only a comparison
// with non-empty bytes proves that a file was written.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the bytes a save of the project is expected to write. The archive buffers its output, so
// it is closed before the length is taken; otherwise the tail could be missing.
QByteArray ProjectBytes(CDvdProject& project)
{
    CMemFile memory;
    {
        CArchive archive(&memory, CArchive::store);
        SerializeProjectFile(archive, project);
        archive.Close();
    }
    const auto size = memory.GetLength();
    std::vector<BYTE> bytes(static_cast<std::size_t>(size));
    // Writing left the position at the end, where a read would give nothing.
    memory.SeekToBegin();
    memory.Read(bytes.data(), UINT(size));
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(size));
}

class DocumentFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
        // Registered after the start, so notices sent before this point are not recorded.
        CGlobal::Instance().SetListener(&m_recorder, 3);
    }
    void TearDown() override
    {
        // The slot holds a plain pointer to a member of this fixture, so it is emptied before the
        // application is taken down. A slot that meanwhile belongs to another listener is left
        // alone.
        if (CGlobal::Instance().GetListener(3) == &m_recorder)
            CGlobal::Instance().SetListener(nullptr, 3);
        AppFixture::TearDown();
    }
    /// A change that takes an undo step: the project's name becomes name.
    void Change(const char16_t* name)
    {
        // The name is set before the notice because the undo step stores the state found when the
        // notice arrives.
        Doc()->GetProject().SetName(name);
        CGlobal::Instance().NotifyChange(nullptr, ChangeHint::PROJECT_RENAMED, 0);
    }
    CString Name() { return Doc()->GetProject().GetName(); }
    QString Path(const char* name) const { return m_programFolder.path() + "/" + name; }

    Recorder m_recorder;
};

}  // namespace

// A new project already has one step, its own starting state. With nothing before it, undo has no
// state to go back to.
TEST_F(DocumentFixture, UndoRightAfterANewProjectOnlyRefreshes)
{
    const CString name = Name();
    m_recorder.hints.clear();
    Frame()->OnUndo();
    EXPECT_EQ(m_recorder.hints, std::vector<UINT>{ChangeHint::REFRESH});
    EXPECT_EQ(Name(), name);
    EXPECT_FALSE(Doc()->IsModified());
}

// The starting state and A to E make six states, but the history keeps five, A to E. From E, four
// undos pass D, C and B and end at A; a fifth changes nothing.
TEST_F(DocumentFixture, FiveChangesAllowExactlyFourUndosAndRedoComesBack)
{
    for (const char16_t* name : {u"A", u"B", u"C", u"D", u"E"})
        Change(name);
    CUndoHistory& history = Doc()->GetProject().GetUndoHistory();
    EXPECT_EQ(history.GetUndoCount(), 5);
    for (int i = 0; i < 4; ++i)
        Frame()->OnUndo();
    EXPECT_EQ(Name(), CString(u"A"));  // the state before the first change is gone
    EXPECT_FALSE(history.CanUndo());
    Frame()->OnUndo();
    EXPECT_EQ(Name(), CString(u"A"));
    Frame()->OnRedo();
    EXPECT_EQ(Name(), CString(u"B"));
    // Any change after an undo empties the redo list.
    Change(u"X");
    EXPECT_FALSE(history.CanRedo());
}

TEST_F(DocumentFixture, AnUndoOrARedoTakenIsAChangeWithoutAStepOfItsOwn)
{
    const CString first = Name();
    Change(u"A");
    CUndoHistory& history = Doc()->GetProject().GetUndoHistory();
    CGlobal& global = CGlobal::Instance();
    // Each as after a save: the project now differs from the file and from
    // a running build's copy.
    for (const bool undo : {true, false}) {
        Doc()->SetModifiedFlag(FALSE);
        const unsigned notices = global.GetChangeNoticeCount();
        // Undo moves a step to the redo list and redo moves it back, so the sum stays at 2 here:
        // the starting state and A. A larger sum would mean that the move was recorded as a
        // change.
        const int steps = history.GetUndoCount() + history.GetRedoCount();
        undo ? Frame()->OnUndo() : Frame()->OnRedo();
        EXPECT_EQ(Name(), undo ? first : CString(u"A")) << undo;
        EXPECT_TRUE(Doc()->IsModified()) << undo;
        EXPECT_EQ(global.GetChangeNoticeCount() - notices, 1u) << undo;
        EXPECT_EQ(history.GetUndoCount() + history.GetRedoCount(), steps) << undo;
    }
    // Nothing left to redo: nothing changes.
    Doc()->SetModifiedFlag(FALSE);
    const unsigned notices = global.GetChangeNoticeCount();
    Frame()->OnRedo();
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(global.GetChangeNoticeCount(), notices);
}

TEST_F(DocumentFixture, ASelectionChangeNeitherMarksTheDocumentNorTakesAnUndoStep)
{
    for (UINT hint : {ChangeHint::TRACK_SELECTED, ChangeHint::MENU_SELECTED, ChangeHint::PLAYLIST_SELECTED}) {
        Doc()->SetModifiedFlag(FALSE);
        CGlobal::Instance().NotifyChange(nullptr, hint, 0);
        EXPECT_FALSE(Doc()->IsModified()) << hint;
        // The one step is the new project's own.
        EXPECT_EQ(Doc()->GetProject().GetUndoHistory().GetUndoCount(), 1) << hint;
    }
}

TEST_F(DocumentFixture, AFileThatCannotBeReadLeavesTheOpenProjectAsItWas)
{
    // A saved project, changed since.
    Change(u"A");
    const QString saved = Path("a.tqp");
    ASSERT_TRUE(Doc()->DoSave(ToPath(saved)));
    Change(u"A2");
    // Taken before the failed opens, so the save at the end shows that the whole project survived
    // them, not just its name.
    const QByteArray expected = ProjectBytes(Doc()->GetProject());
    const int undo = Doc()->GetProject().GetUndoHistory().GetUndoCount();

    // A truncated copy, an XML file of another kind and a missing file.
    const QString truncated = Path("cut.tqp");
    QFile cut(truncated);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(FileBytes(saved).left(FileBytes(saved).size() / 2));
    cut.close();
    const QString other = Path("other.xml");
    QFile xml(other);
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write("<?xml version=\"1.0\"?>\n<catalog><book/></catalog>\n");
    xml.close();
    for (const QString& path : {truncated, other, Path("missing.tqp")}) {
        SCOPED_TRACE(path.toStdString());
        // Keep the changes unsaved, then the open fails with its message.
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDNO);
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
        EXPECT_EQ(m_app->OpenDocumentFile(ToPath(path)), nullptr);
        // Both answers were used up, so the question and the message both appeared and nothing is
        // left over for the next file.
        EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
        EXPECT_EQ(Name(), CString(u"A2"));
        EXPECT_EQ(Doc()->GetPathName(), ToPath(saved));
        EXPECT_EQ(Doc()->GetTitle(), CString(u"a.tqp"));
        EXPECT_TRUE(Doc()->IsModified());
        EXPECT_EQ(Doc()->GetProject().GetUndoHistory().GetUndoCount(), undo);
    }
    ASSERT_TRUE(Doc()->DoFileSave());
    EXPECT_EQ(FileBytes(saved), expected);
}

TEST_F(DocumentFixture, AnXmlDescriptionOpensAndStartsTheHistoryAfresh)
{
    Change(u"before");
    const QString path = Path("disc.xml");
    QFile xml(path);
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write("<?xml version=\"1.0\"?>\n<dvd type=\"pal\"><menus/><tracks/></dvd>\n");
    xml.close();
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDNO);  // do not save "before"
    ASSERT_NE(m_app->OpenDocumentFile(ToPath(path)), nullptr);
    EXPECT_FALSE(Doc()->IsModified());
    // The opened state is the only step, so undo cannot lead back into the project that was open
    // before.
    EXPECT_EQ(Doc()->GetProject().GetUndoHistory().GetUndoCount(), 1);
    EXPECT_FALSE(Doc()->GetProject().GetUndoHistory().CanRedo());
}

TEST_F(DocumentFixture, ASaveStoppedByTheFileSizeLimitKeepsTheOldFileWhole)
{
    Change(u"small");
    const QString path = Path("limit.tqp");
    ASSERT_TRUE(Doc()->DoSave(ToPath(path)));
    const QByteArray before = FileBytes(path);
    // Enough changes to make the file larger than the limit allows.
    CString big;
    // Ten characters 2000 times make a name of 20000, far beyond the 64 bytes of room the limit
    // below leaves.
    for (int i = 0; i < 2000; ++i)
        big += u"long name ";
    Change(big);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tight = old;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again afterwards.
    tight.rlim_cur = rlim_t(before.size() + 64);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    const BOOL saved = Doc()->DoFileSave();
    // The limit holds for the whole process, so it is lifted before any expectation can fail and
    // write output. No ASSERT may stand between the two calls, as its early return would leave the
    // limit in force.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(QDir(m_programFolder.path()).entryList({"*.saving"}, QDir::Files | QDir::System), QStringList{});
}

TEST_F(DocumentFixture, SaveOfADescriptionAsksForAProjectNameAndNeverWritesIt)
{
    const QString path = Path("described.xml");
    const QByteArray description = "<?xml version=\"1.0\"?>\n<dvd type=\"pal\"><menus/><tracks/></dvd>\n";
    {
        // The block closes the file, so its bytes are on disk before the document opens it.
        QFile xml(path);
        ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
        xml.write(description);
    }
    ASSERT_NE(m_app->OpenDocumentFile(ToPath(path)), nullptr);
    Change(u"described");
    // Save (and the save question's Yes) act as Save As: cancelled, nothing
    // is written and the project stays modified.
    CModalResponder::Get().LoadPaths({});
    EXPECT_FALSE(Doc()->DoFileSave());
    // The dialog proposes the description's own name and folder with the project extension.
    EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::File).text, ToPath(Path("described.tqp")));
    EXPECT_TRUE(Doc()->IsModified());
    // The order of use is the save question first, then the file dialog that its Yes leads to.
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDYES);
    CModalResponder::Get().LoadPaths({ToPath(Path("described.tqp"))});
    EXPECT_TRUE(Doc()->SaveModified());
    EXPECT_EQ(FileBytes(path), description);
    EXPECT_EQ(FileBytes(Path("described.tqp")), ProjectBytes(Doc()->GetProject()));
    EXPECT_EQ(Doc()->GetPathName(), ToPath(Path("described.tqp")));
    // From then on Save writes the project file without asking.
    Change(u"again");
    EXPECT_TRUE(Doc()->DoFileSave());
    EXPECT_EQ(FileBytes(Path("described.tqp")), ProjectBytes(Doc()->GetProject()));
    EXPECT_EQ(FileBytes(path), description);
}

TEST_F(DocumentFixture, ASaveThroughSymbolicLinksReplacesTheFileTheyNameAndKeepsItsPermissions)
{
    ASSERT_TRUE(QDir().mkpath(Path("real")));
    const QString real = Path("real/project.tqp");
    Change(u"first");
    ASSERT_TRUE(Doc()->DoSave(ToPath(real)));
    // Set after the first save, so the mode checked at the end must have been carried over from
    // the existing file.
    ASSERT_EQ(::chmod(real.toUtf8().constData(), 0640), 0);
    // A link to a link to the file, in another folder.
    ASSERT_TRUE(QFile::link(real, Path("middle.tqp")));
    // The first argument is the target, so outer leads to middle and middle to the real file.
    ASSERT_TRUE(QFile::link(Path("middle.tqp"), Path("outer.tqp")));
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDNO);
    ASSERT_NE(m_app->OpenDocumentFile(ToPath(Path("outer.tqp"))), nullptr);
    Change(u"second");
    ASSERT_TRUE(Doc()->DoFileSave());
    // symLinkTarget follows one step only, so each link is checked by itself; a save that replaced
    // either with a regular file would show here.
    EXPECT_EQ(QFileInfo(Path("outer.tqp")).symLinkTarget(), Path("middle.tqp"));
    EXPECT_EQ(QFileInfo(Path("middle.tqp")).symLinkTarget(), real);
    EXPECT_EQ(FileBytes(real), ProjectBytes(Doc()->GetProject()));
    struct stat saved {};
    ASSERT_EQ(::stat(real.toUtf8().constData(), &saved), 0);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
    EXPECT_EQ(saved.st_mode & 07777, 0640u);
    // Neither the real file's folder nor the links' folder may keep a temporary file from the
    // save.
    EXPECT_EQ(QDir(Path("real")).entryList(QDir::Files), QStringList{"project.tqp"});
    EXPECT_EQ(QDir(m_programFolder.path()).entryList({"*.saving"}, QDir::Files | QDir::System), QStringList{});
}
