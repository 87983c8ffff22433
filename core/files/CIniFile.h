#pragma once
// Reader of INI-style text: "[section]" headers and "name = value" entries, looked up by
// section and name (both compared exactly, with case). Reading merges into what is held.

#include "platform/mfc/CString.h"

#include <unordered_map>
#include <vector>

class CIniFile {
public:
    CIniFile() = default;
    virtual ~CIniFile() = default;

    void SetPath(LPCTSTR path) { m_path = CString(path); }
    const CString& GetPath() const { return m_path; }
    // Removes every section with its names and values.
    void Clear();
    // Reads and parses the file at the path. False when it does not exist (error text
    // unchanged) or is no regular file that opens ("Unable to open ini file."). Lines of any
    // length.
    bool ReadFile();
    // Parses 8-bit text; a last line without a line end counts too. False only for a
    // negative length or a null buffer with a positive length.
    bool ParseBuffer(const void* bytes, int length);

    // Names in the section, or -1 when there is no such section.
    int GetNameCount(LPCTSTR section) const;
    // The value, or empty with the error text set when the section or the name is missing.
    CString GetValue(LPCTSTR section, LPCTSTR name);
    // The value as the C library's atoi reads it (0 when missing; clamped on overflow).
    int GetValueInt(LPCTSTR section, LPCTSTR name);
    // The value as the C library's strtod reads it in the "C" locale (0.0 when missing).
    double GetValueDouble(LPCTSTR section, LPCTSTR name);
    // Stores the value; a missing section or name is created at the end of its list when
    // `create` is true, else nothing changes and the result is false.
    bool SetValue(LPCTSTR section, LPCTSTR name, LPCTSTR value, bool create);

    const CString& GetError() const { return m_error; }
    // Section names in order of first appearance.
    const std::vector<CString>& GetSectionNames() const { return m_sectionNames; }

private:
    struct Section {
        std::vector<CString> names;
        std::vector<CString> values;
        std::unordered_map<CString, int> index; // name -> position in names
    };

    void ParseLine(CString line, CString& current);
    const Section* FindSection(LPCTSTR section) const;

    CString m_path;
    std::vector<Section> m_sections;         // record i belongs to m_sectionNames[i]
    std::vector<CString> m_sectionNames;
    std::unordered_map<CString, int> m_sectionIndex;
    CString m_error;
};
