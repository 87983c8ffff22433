#pragma once
// A user tool: an outside program the tools menu starts, for example to burn or check
// the disc just built. In its arguments "$OUTDIR", "$PROJDIR" and "$VIDEO_TS" stand for
// folders of the open project and are replaced when the tool starts.

#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"

#include <vector>

class CTool : public CObject {
    DECLARE_SERIAL(CTool)
public:
    CTool() = default;
    CTool(const CTool& other);
    CTool& operator=(const CTool&) = delete;
    ~CTool() override = default;

    /// The menu caption; text 352 when the tool has no name.
    CString GetName() const;
    CString GetCommand() const { return m_command; }
    CString GetArguments() const { return m_arguments; }
    CString GetDirectory() const { return m_directory; }

    /// Each stores the text (null stores an empty one) without blanks at either end.
    void SetName(LPCTSTR name);
    void SetCommand(LPCTSTR command);
    void SetArguments(LPCTSTR arguments);
    void SetDirectory(LPCTSTR directory);

    /// Starts the program with the expanded arguments; an empty command starts nothing.
    /// Whether the start worked is not reported to the user.
    void Run() const;

    /// The arguments as the program receives them: split into words (blanks and tabs
    /// separate words outside double quotes; a pair of quotes groups and is dropped; \"
    /// is a quote), then the folder placeholders replaced inside each word, so a folder
    /// holding blanks or quotes stays one word.
    std::vector<CString> ExpandArguments() const;

    /// The four strings in field order: name, command, arguments, folder.
    void Serialize(CArchive& ar) override;

private:
    CString m_name;
    CString m_command;
    CString m_arguments;
    CString m_directory;
};

/// Splits an argument template into words as ExpandArguments describes.
std::vector<CString> SplitToolArguments(const CString& text);
