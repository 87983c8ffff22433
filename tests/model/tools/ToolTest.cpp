/*
 * Checks how a user tool's fields, argument splitting, placeholder expansion and launching behave,
 * and how the list of tools is kept in its file. Launch tests start a small recording program and
 * read back the working folder and words it received, so they see what really reaches a process.
 * List tests rely on object lifetime: a persistent list reads the file when constructed and writes
 * it when destroyed, which is why many of them use inner scopes. The tests share the CGlobal
 * singleton and one tools file, and the fixture resets both the output folder and the file around
 * each test.
 */
#include "model/tools/CTool.h"
#include "model/tools/CToolList.h"

#include "core/state/CGlobal.h"
#include "model/menus/CDvdColor.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CStringQt.h"
#include "platform/process/ProcessStart.h"
#include "tests/model/ModelTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// Uses EXPECT because an ASSERT needs a function returning void; on failure the path comes back as
// the call left it.
CString ToolsFilePath()
{
    CString path;
    EXPECT_TRUE(CGlobal::Instance().GetFilePath(CGlobal::FILE_TOOLS, path));
    return path;
}

std::unique_ptr<CTool> MakeTool(const char16_t* name)
{
    auto tool = std::make_unique<CTool>();
    tool->SetName(name);
    tool->SetCommand(u"prog");
    return tool;
}

// Stores a plain, non-persistent list through an archive, so the file has known content without
// using the persistent list under test. With count 3 the names are "tool 0", "tool 1" and "tool
// 2".
void WriteToolsFile(int count)
{
    CToolList list;
    for (int i = 0; i < count; ++i) {
        CString name;
        name.Format(u"tool %d", i);
        list.AddTail(MakeTool(name).release());
    }
    CFile file(ToolsFilePath(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    list.Serialize(ar);
    // Closing flushes the archive's buffer while the file is still open.
    ar.Close();
}

std::vector<CString> Names(const CToolList& list)
{
    std::vector<CString> names;
    // GetNextTool moves p on to the following entry, so the loop header has no step; an empty list
    // gives a null position and no names.
    for (POSITION p = list.GetHeadPosition(); p;)
        names.push_back(list.GetNextTool(p)->GetName());
    return names;
}

/// An open document whose path the tests choose.
class NamedDocument : public CGlobalDocument {
public:
    explicit NamedDocument(const CString& path) : m_path(path) {}
    void SetModifiedFlag(BOOL) override {}
    CString GetPathName() const override { return m_path; }

private:
    CString m_path;
};

// Makes a project and document current for as long as this object lives. Copying is disabled
// because the destructor of a copy would unbind the document while the first object still needs
// it.
class BoundDocument {
public:
    explicit BoundDocument(const CString& path) : m_document(path)
    {
        CGlobal::Instance().SetDocument(&m_project, &m_document);
    }
    ~BoundDocument() { CGlobal::Instance().SetDocument(nullptr, nullptr); }
    BoundDocument(const BoundDocument&) = delete;
    BoundDocument& operator=(const BoundDocument&) = delete;

private:
    BoundProject m_project;
    NamedDocument m_document;
};

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_output.isValid());
        // The blank in the folder name checks that an expanded path stays one word. The closing
        // slash matters too, as the expected paths append the project's folder name directly.
        m_outputFolder = m_output.path() + "/out dir/";
        ASSERT_TRUE(QDir().mkpath(m_outputFolder));
        CGlobal::Instance().SetFolderPath(CGlobal::FOLDER_OUTPUT, FromQString(m_outputFolder));
        QFile::remove(ToQString(ToolsFilePath()));
    }
    void TearDown() override
    {
        CGlobal::Instance().SetFolderPath(CGlobal::FOLDER_OUTPUT, u"");
        // Lists local to a test body are already destroyed here, so a persistent one cannot write
        // the file again after this removal.
        QFile::remove(ToQString(ToolsFilePath()));
    }

    /// Runs the tool with the recording program and answers its working folder and
    /// arguments, or nothing when it did not start within ten seconds.
    std::vector<std::string> RunRecorded(CTool& tool)
    {
        const QString record = m_output.path() + "/record.txt";
        // An old record must go first, since the wait below takes the file's existence as the sign
        // that the tool has run.
        QFile::remove(record);
        qputenv("TQ_RECORD_ARGS", record.toUtf8());
        tool.SetCommand(FromQString(QStringLiteral(TQ_RECORD_ARGS_PROGRAM)));
        tool.Run();
        // At most 1000 waits of 10 ms make the ten seconds. Existence is enough to stop on,
        // because the recorder renames its file into place after writing all of it.
        for (int i = 0; i < 1000 && !QFileInfo::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray& line : file.readAll().split('\n'))
            lines.push_back(line.toStdString());
        lines.pop_back();  // after the last line end
        return lines;
    }

    QTemporaryDir m_output;
    QString m_outputFolder;
};

} // namespace

TEST_F(ToolTest, NamesAndFieldsAreTrimmedAndUnnamedToolsAreCaptioned)
{
    CTool tool;
    EXPECT_EQ(tool.GetName(), CString(u"Unnamed tool"));
    tool.SetCommand(u" prog ");
    EXPECT_EQ(tool.GetCommand(), CString(u"prog"));
    tool.SetName(u"\tBurn  ");
    EXPECT_EQ(tool.GetName(), CString(u"Burn"));
    tool.SetDirectory(nullptr);
    EXPECT_TRUE(tool.GetDirectory().IsEmpty());
    tool.SetArguments(u"  -v  ");
    // The copy must carry the trimmed values, not the text first passed in.
    const CTool copy(tool);
    EXPECT_EQ(copy.GetName(), CString(u"Burn"));
    EXPECT_EQ(copy.GetArguments(), CString(u"-v"));
}

TEST_F(ToolTest, ArgumentsSplitIntoWordsWithoutAnyShellMeaning)
{
    struct Row {
        const char* name;
        const char16_t* text;
        std::vector<CString> words;
    };
    const Row rows[] = {
        {"blanks and tabs separate", u"a  b\tc", {u"a", u"b", u"c"}},
        {"quotes group and are dropped", u"\"a b\" c\"d e\"", {u"a b", u"cd e"}},
        {"escaped quote is literal", u"say \\\"hi\\\"", {u"say", u"\"hi\""}},
        {"empty quotes make an empty word", u"a \"\" b", {u"a", u"", u"b"}},
        {"command separators are plain text", u"x; touch M", {u"x;", u"touch", u"M"}},
        {"substitutions are plain text", u"$(touch M) `touch M`", {u"$(touch", u"M)", u"`touch", u"M`"}},
        {"nothing", u"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The whole vector is compared, so a missing, extra or empty word fails as well as a wrong
        // one.
        EXPECT_EQ(SplitToolArguments(row.text), row.words);
    }
}

TEST_F(ToolTest, PlaceholdersAreReplacedInsideTheirWords)
{
    const CString output = FromQString(m_outputFolder);
    CTool tool;
    // Covers a placeholder used twice inside one word, a plain word between placeholders, and a
    // lower-case spelling that must stay as it is because matching depends on case.
    tool.SetArguments(u"$OUTDIR:$OUTDIR $PROJDIR /d $VIDEO_TS $outdir");
    {
        // Without a document the project's folders cannot be had.
        const std::vector<CString> words = tool.ExpandArguments();
        ASSERT_EQ(words.size(), 5u);
        // $OUTDIR comes from the output folder setting alone, so it is replaced even while no
        // document is bound; the project's placeholders stay as written.
        EXPECT_EQ(words[0], output + u":" + output);
        EXPECT_EQ(words[1], CString(u"$PROJDIR"));
        EXPECT_EQ(words[3], CString(u"$VIDEO_TS"));
        EXPECT_EQ(words[4], CString(u"$outdir"));
    }
    // The project's folder is named after the document's file without its extension: "My Disc.tqp"
    // gives "My_Disc/" below the output folder.
    const BoundDocument document(output + u"My Disc.tqp");
    const std::vector<CString> words = tool.ExpandArguments();
    ASSERT_EQ(words.size(), 5u);
    // The project's folder name is made safe: the blank becomes '_'.
    EXPECT_EQ(words[1], output + u"My_Disc/");
    EXPECT_EQ(words[2], CString(u"/d"));
    EXPECT_EQ(words[3], output + u"My_Disc/VIDEO_TS/");
}

TEST_F(ToolTest, RunStartsTheProgramWithSeparateWordsInItsFolder)
{
    const CString output = FromQString(m_outputFolder);
    const BoundDocument document(output + u"My Disc.tqp");
    CTool tool;
    tool.SetDirectory(output);
    tool.SetArguments(u"/d $VIDEO_TS \"two  blanks\"");
    const std::vector<std::string> lines = RunRecorded(tool);
    // One line for the working folder and three for the arguments: the quoted text keeps its two
    // blanks and arrives as one word.
    ASSERT_EQ(lines.size(), 4u);
    // Both sides are made canonical because a temporary folder may be reached through a symbolic
    // link, and the process can report the resolved path.
    EXPECT_EQ(QDir(QString::fromStdString(lines[0])).canonicalPath(), QDir(m_outputFolder).canonicalPath());
    EXPECT_EQ(lines[1], "/d");
    EXPECT_EQ(lines[2], (m_outputFolder + "My_Disc/VIDEO_TS/").toStdString());
    EXPECT_EQ(lines[3], "two  blanks");

    tool.SetArguments(u"x; touch M $(touch M) `touch M`");
    const std::vector<std::string> literal = RunRecorded(tool);
    const std::vector<std::string> expected = {"x;", "touch", "M", "$(touch", "M)", "`touch", "M`"};
    // The extra line is the working folder, which the comparison below skips.
    ASSERT_EQ(literal.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(literal.begin() + 1, literal.end()), expected);
    // Had a shell interpreted the words, touch would have created M in the tool's folder or in the
    // test's own; both places are checked.
    EXPECT_FALSE(QFileInfo::exists(m_outputFolder + "M"));
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/M"));
}

TEST_F(ToolTest, StartingRefusesWhatCannotRun)
{
    // An empty command, a missing program and a missing working folder must each be reported as a
    // failure to the caller. The last case uses a program that does exist, so the folder alone
    // causes the refusal.
    EXPECT_FALSE(ShellExecuteW(u"", {}, nullptr));
    EXPECT_FALSE(ShellExecuteW(u"/no/such/program", {}, nullptr));
    const CString recorder = FromQString(QStringLiteral(TQ_RECORD_ARGS_PROGRAM));
    EXPECT_FALSE(ShellExecuteW(recorder, {}, u"/no/such/folder"));

    // An empty command starts nothing.
    CTool tool;
    tool.SetArguments(u"a");
    const QString record = m_output.path() + "/never.txt";
    qputenv("TQ_RECORD_ARGS", record.toUtf8());
    tool.Run();
    // A program started by mistake would need a moment to write its record, so the check waits
    // before looking for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(QFileInfo::exists(record));
}

TEST_F(ToolTest, TheToolsFileKeepsWhatWasSavedLast)
{
    WriteToolsFile(5);
    {
        // The constructor reads the five tools, and the end of this scope writes the three new
        // ones. Reading them back shows that the longer old content is replaced, not added to.
        CToolList saved(true);
        EXPECT_EQ(saved.GetCount(), 5);
        saved.RemoveAll();
        for (const char16_t* name : {u"a", u"b", u"c"})
            saved.AddTail(MakeTool(name).release());
    }
    CToolList loaded(true);
    EXPECT_EQ(Names(loaded), (std::vector<CString>{u"a", u"b", u"c"}));
    POSITION first = loaded.GetHeadPosition();
    EXPECT_EQ(loaded.GetNextTool(first)->GetCommand(), CString(u"prog"));
    loaded.RemoveAll();  // leaves an empty list behind
}

TEST_F(ToolTest, ANonPersistentListWritesNothingAndAssignCopies)
{
    CToolList rows;
    rows.AddTail(MakeTool(u"one").release());
    rows.AddTail(MakeTool(u"two").release());
    {
        CToolList copy;
        copy.AddTail(MakeTool(u"old").release());
        copy.Assign(rows);
        EXPECT_EQ(Names(copy), (std::vector<CString>{u"one", u"two"}));
        // Assign makes new tools instead of sharing pointers, so each list can delete its own. The
        // earlier "old" entry is gone as well.
        EXPECT_NE(copy.GetHead(), rows.GetHead());
    }
    // By now the inner list has been destroyed, so this also shows that its destructor wrote no
    // file.
    EXPECT_FALSE(QFileInfo::exists(ToQString(ToolsFilePath())));
}

TEST_F(ToolTest, DamagedFilesKeepTheToolsBeforeTheDamage)
{
    WriteToolsFile(3);
    QFile file(ToQString(ToolsFilePath()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();

    // Replaces the tools file with the given bytes, loads it and returns the names that arrived
    // before any exception. The list is non-persistent, so its destruction does not overwrite the
    // damaged file.
    auto readBack = [&](const QByteArray& bytes) {
        QFile out(ToQString(ToolsFilePath()));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        CToolList list(false);
        try {
            CFile in(ToolsFilePath(), CFile::modeRead);
            CArchive ar(&in, CArchive::load);
            list.Serialize(ar);
        } catch (const CException&) {
        }
        return Names(list);
    };
    // Cutting three bytes off the end damages the third tool only, so the first two must survive.
    EXPECT_EQ(readBack(whole.left(whole.size() - 3)), (std::vector<CString>{u"tool 0", u"tool 1"}));

    // A list whose second element is another class, and one naming its first tool twice.
    const Bytes foreign = StoreBytes([](CArchive& ar) {
        // The count matches the three objects written below, so the damage lies in the class of
        // the second element and not in a wrong count.
        ar.WriteCount(3);
        CTool tool;
        tool.SetName(u"kept");
        CDvdColor color;
        ar << &tool << &color << &tool;
    });
    // An archive stores the second mention of the same object as a reference to the first. Loading
    // it would put one pointer into the list twice, and an owning list would then delete it twice.
    const Bytes twice = StoreBytes([](CArchive& ar) {
        ar.WriteCount(2);
        CTool tool;
        tool.SetName(u"kept");
        ar << &tool << &tool;
    });
    for (const Bytes& bytes : {foreign, twice}) {
        CToolList list;
        int cause = CArchiveException::none;
        try {
            LoadBytes(bytes, [&](CArchive& ar) { list.Serialize(ar); });
        } catch (const CArchiveException& e) {
            cause = e.m_cause;
        }
        // Loading has to throw, yet the tool read before the bad element stays in the list.
        EXPECT_NE(cause, CArchiveException::none);
        EXPECT_EQ(Names(list), (std::vector<CString>{u"kept"}));
    }

    // A persistent list over a damaged file reads what it can and says nothing.
    QFile damaged(ToQString(ToolsFilePath()));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(whole.left(whole.size() - 3));
    damaged.close();
    // Unlike the direct Serialize calls above, the constructor must not let the exception out; two
    // of the three tools remain.
    CToolList persistent(true);
    EXPECT_EQ(persistent.GetCount(), 2);
}

TEST_F(ToolTest, TheApplicationListIsMadeOnceAndWrittenWhenReleased)
{
    CToolList* list = CToolList::GetApplicationList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsPersistent());
    EXPECT_EQ(CToolList::GetApplicationList(), list);
    list->AddTail(MakeTool(u"burn").release());
    // Releasing the list is what writes it, so the file is looked for only afterwards. The pointer
    // in list must not be used from here on.
    CGlobal::Instance().ReleaseToolList();
    EXPECT_TRUE(QFileInfo::exists(ToQString(ToolsFilePath())));
    CToolList loaded(true);
    EXPECT_EQ(Names(loaded), (std::vector<CString>{u"burn"}));
    loaded.RemoveAll();
}
