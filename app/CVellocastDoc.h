#pragma once
// The one document of the program: it embeds the live project, binds itself
// and the project to CGlobal for its whole life, reads and writes project
// files, takes an XML project description before it tries the binary file,
// and starts the undo history afresh for every new or opened project.

#include "core/state/CGlobalBinding.h"
#include "model/objects/CDvdProject.h"
#include "platform/win/CDocument.h"

class CVellocastDoc : public CDocument, public CGlobalDocument {
    DECLARE_DYNCREATE(CVellocastDoc)
public:
    CVellocastDoc();
    ~CVellocastDoc() override;

    CDvdProject& GetProject() { return m_project; }
    /// The files the description last opened named that were left out,
    /// missing or damaged (empty for a project file or a new project).
    const CStringList& GetLeftOutFiles() const { return m_leftOut; }

    void Serialize(CArchive& ar) override;
    /// Empties the project and the loaded-asset cache; the folder aliases go
    /// back to the standard ones.
    void DeleteContents() override;
    BOOL OnNewDocument() override;
    /// Commits the edit in progress first: a project with one counts as
    /// modified, so closing, new and open ask to save it.
    BOOL SaveModified() override;
    /// Reads the file into a fresh project and takes it only when the whole
    /// file was read: a file that cannot be opened leaves the open project,
    /// its path, title, modified flag and undo steps as they were.
    BOOL OnOpenDocument(LPCTSTR path) override;
    /// Takes path as an XML project description; false (project untouched)
    /// when it is not one.
    virtual BOOL LoadMarkup(LPCTSTR path);
    /// A project read from a description is saved as Save As does: the
    /// description is only ever read.
    BOOL DoFileSave() override;

    // CGlobalDocument
    void SetModifiedFlag(BOOL modified = TRUE) override { CDocument::SetModifiedFlag(modified); }
    BOOL IsModified() override { return CDocument::IsModified(); }
    CString GetPathName() const override { return CDocument::GetPathName(); }

private:
    /// The binary project file; false (project untouched) when it cannot be read.
    bool LoadBinary(LPCTSTR path);
    void StartHistory();

    CDvdProject m_project;
    // The description the open project was read from (empty for a project
    // file or a new project).
    CString m_description;
    CStringList m_leftOut;
};
