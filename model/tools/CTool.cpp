/*
 * Holds a user's command line as four strings and turns it into a program start. The setters keep
 * the arguments as the user's template; Run expands it afresh each time, so a change of project or
 * output folder takes effect without editing the tool. The expansion splits first and fills in
 * folders afterwards, working on its own word list and leaving the stored template alone.
 */
#include "model/tools/CTool.h"

#include "core/files/CPathString.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "platform/mfc/CArchive.h"
#include "platform/process/ProcessStart.h"

IMPLEMENT_SERIAL(CTool, CObject, 0)

namespace {

constexpr UINT kUnnamedToolText = 352;

void StoreTrimmed(CString& field, LPCTSTR text)
{
    field = text != nullptr ? CString(text) : CString();
    field.Trim();
}

} // namespace

CTool::CTool(const CTool& other)
    : CObject(),
      m_name(other.m_name),
      m_command(other.m_command),
      m_arguments(other.m_arguments),
      m_directory(other.m_directory)
{
}

CString CTool::GetName() const
{
    // The substitute caption is only returned, never stored, so an unnamed tool is still saved
    // with an empty name.
    if (m_name.IsEmpty())
        return CResString(kUnnamedToolText);
    return m_name;
}

void CTool::SetName(LPCTSTR name)
{
    StoreTrimmed(m_name, name);
}

void CTool::SetCommand(LPCTSTR command)
{
    StoreTrimmed(m_command, command);
}

void CTool::SetArguments(LPCTSTR arguments)
{
    StoreTrimmed(m_arguments, arguments);
}

void CTool::SetDirectory(LPCTSTR directory)
{
    StoreTrimmed(m_directory, directory);
}

std::vector<CString> SplitToolArguments(const CString& text)
{
    // Quotes may open and close in mid-word. For example, -o "" "a b"c gives three words: -o, an
    // empty one, and a bc.
    std::vector<CString> words;
    CString word;
    bool inWord = false;  // a quoted empty pair still makes a word
    bool quoted = false;
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        const char16_t c = text[i];
        // Tested before the plain quote so that \" adds a character without switching the quoted
        // state, inside quotes as well as outside. Any other backslash is kept as it is, so C:\out
        // needs no doubling.
        if (c == u'\\' && i + 1 < length && text[i + 1] == u'"') {
            word += u'"';
            inWord = true;
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == u' ' || c == u'\t')) {
            if (inWord)
                words.push_back(word);
            word.Empty();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it to push it.
    if (inWord)
        words.push_back(word);
    return words;
}

std::vector<CString> CTool::ExpandArguments() const
{
    std::vector<CString> words = SplitToolArguments(m_arguments);
    if (words.empty())
        return words;

    CGlobal& global = CGlobal::Instance();
    CString outputFolder;
    const bool haveOutput = global.GetFolder(CGlobal::FOLDER_OUTPUT, outputFolder);
    // The project's folders exist only for an open document; without one their
    // placeholders stay as the user wrote them.
    CString projectFolder;
    const bool haveProject = global.GetDocument() != nullptr && global.GetProjectFolder(0, projectFolder);
    CPathString videoFolder;
    // Without a project folder this path stays empty, and the test below then leaves "$VIDEO_TS"
    // in place.
    if (haveProject && !projectFolder.IsEmpty()) {
        videoFolder = CPathString(projectFolder);
        videoFolder.AppendFolder(u"VIDEO_TS");
    }

    // With the project in D:\My Disc, the word $PROJDIR\log.txt becomes the single word D:\My
    // Disc\log.txt.
    for (CString& word : words) {
        if (haveOutput)
            word.Replace(u"$OUTDIR", outputFolder);
        if (haveProject)
            word.Replace(u"$PROJDIR", projectFolder);
        if (!videoFolder.IsEmpty())
            word.Replace(u"$VIDEO_TS", videoFolder);
    }
    return words;
}

void CTool::Run() const
{
    if (m_command.IsEmpty())
        return;
    ShellExecuteW(m_command, ExpandArguments(), m_directory);
}

void CTool::Serialize(CArchive& ar)
{
    // Both branches must keep the same order, since the strings carry no names in the archive.
    if (ar.IsStoring())
        ar << m_name << m_command << m_arguments << m_directory;
    else
        ar >> m_name >> m_command >> m_arguments >> m_directory;
}
