#pragma once
// Text-list importers: readers of plain text files that list points in time
// with a text for each (chapter lists). Each importer is one shared instance
// that reads one file at a time; the list of importers chooses the one for a
// file by its extension first and by what the file holds second. Used on
// the interface thread only; the shared instances are not guarded.

#include "platform/mfc/CString.h"

#include <vector>

class CTextImporter {
public:
    virtual ~CTextImporter() = default;
    /// The extension the importer claims, without the dot.
    virtual CString GetExtension() const = 0;
    /// A description for file dialogs.
    virtual CString GetDescription() const = 0;
    /// Closes any file it had, opens path and tells whether it can read it;
    /// on success it stays open at the first entry.
    virtual bool Open(LPCTSTR path) = 0;
    /// The next entry (its time in seconds and its text); false at the end.
    /// A read error of the file passes as the file exception.
    virtual bool ReadNext(double& seconds, CString& text) = 0;
    /// Closes the file; nothing when none is open.
    virtual void Close() = 0;
};

/// The registered importers in registration order; it owns none of them.
class CTextImporterList {
public:
    /// Appends the importer unless it is already in the list.
    void Add(CTextImporter* importer);
    const std::vector<CTextImporter*>& GetImporters() const { return m_importers; }
    /// An open importer for path, positioned at the file's start, or none:
    /// first an importer whose extension equals the file's (without regard
    /// to case) and that accepts the file, then any that accepts it. The
    /// caller reads with ReadNext until false, then calls Close.
    CTextImporter* FindImporter(LPCTSTR path);

private:
    std::vector<CTextImporter*> m_importers;
};

/// The program's list, with the time-code importer registered on first use.
CTextImporterList& GetTextImporterList();
/// The registered extensions separated by ";" ("txt"), for file dialogs;
/// built on the first call and kept.
CString GetTextImporterFilter();
