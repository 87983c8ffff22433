#pragma once
// What the application state sees of the classes above it: the listener
// windows, the open document and its project. The shell and the model derive
// from these and bind themselves at run time, so core never links upwards.

#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

class CCmdUI;
class CDvdKindTag;
class CObject;
class CUndoHistory;

/// A window that follows the project: the project tree, the DVD map, the
/// properties host and the three editors. CGlobal calls OnProjectChange,
/// OnObjectGone and, on the properties host, OnCurrentObjectGone.
class CProjectListener {
public:
    virtual ~CProjectListener() = default;
    /// A change made by sender (null: nobody in particular); hint and
    /// parameter as ChangeHints.h names them.
    virtual void OnProjectChange(CProjectListener* sender, UINT hint, LPARAM parameter) = 0;
    /// A command routed to the listener; TRUE when it handled it.
    virtual BOOL OnCommand(UINT id)
    {
        (void)id;
        return FALSE;
    }
    /// The update of a command's state; TRUE when the listener set it.
    virtual BOOL OnUpdateCommandUI(CCmdUI* state)
    {
        (void)state;
        return FALSE;
    }
    /// The current object is being destroyed (a delete, a cut, an undone
    /// adding, a menu or track going with its items); CGlobal has made
    /// another object current already, which may be dying too. Called on
    /// the properties host only, from inside the destruction: it lets go of
    /// every pointer into the object at once, reads nothing of it, and shows
    /// the new current object later, never from here.
    virtual void OnCurrentObjectGone() {}
    /// A menu, track or play list of the bound project (object), or with
    /// null every object of the project it had, is about to be freed. The
    /// object has left the project already: the project as it reads now is
    /// whole. Called on every listener from inside the deletion, before the
    /// change is reported, so that nothing queued meanwhile (a playback tick,
    /// a paint) meets a window still holding the object: a window that shows
    /// or plays it stops and lets go of it here, reading nothing of it
    /// (addresses may be compared), and reports nothing.
    virtual void OnObjectGone(const CObject* object) { (void)object; }
};

/// The open document as the application state uses it.
class CGlobalDocument {
public:
    virtual ~CGlobalDocument() = default;
    virtual void SetModifiedFlag(BOOL modified) = 0;
    /// Whether the document holds changes not saved. One that cannot tell
    /// says it does, so that nothing is ever taken for saved.
    virtual BOOL IsModified() { return TRUE; }
    /// The document's file path; empty for a document never saved.
    virtual CString GetPathName() const = 0;
};

/// The project embedded in the open document, as the application state uses it.
class CGlobalProject {
public:
    virtual ~CGlobalProject() = default;
    virtual CUndoHistory& GetUndoHistory() = 0;
    /// The project's own kind tag (kind 0).
    virtual CDvdKindTag* GetProjectTag() = 0;
    /// The tags of the current menu and track; null when none is current.
    virtual CDvdKindTag* GetCurrentMenuTag() = 0;
    virtual CDvdKindTag* GetCurrentTrackTag() = 0;
    /// The estimated disc size in megabytes.
    virtual double GetSizeMB() = 0;
    /// Frees the objects an undo or redo replaced. They outlive the restore
    /// until every listener has heard the refresh that follows it (CGlobal
    /// calls this at the end of each refresh broadcast), so that no window
    /// reads a freed object before it is filled again.
    virtual void ReleaseReplacedObjects() {}
};

/// The main window's status bar, pane 0.
class CGlobalStatusBar {
public:
    virtual ~CGlobalStatusBar() = default;
    virtual void SetStatusText(const CString& text) = 0;
};

/// The program's asset manager as the application state sees it. The assets
/// subsystem builds the manager and hands it to CGlobal at start-up, so core
/// never links upwards; CGlobal purges it then and at exit.
class CGlobalAssets {
public:
    virtual ~CGlobalAssets() = default;
    /// Empties the asset cache; optionally deletes the asset objects and
    /// resets the folder aliases.
    virtual void Purge(bool resetAliases, bool deleteAssets) = 0;
};
