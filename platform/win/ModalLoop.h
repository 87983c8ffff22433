#pragma once
// CModalLoop: marks a modal loop of the interface thread for as long as it
// runs: a dialog's or a message box's, a common dialog's (file, folder, page
// setup), a popup menu's or colour popup's, a drag's; in test mode the call
// that takes a scripted answer in its place. The command that opened one goes
// on with the document once it ends, so work that would replace the document
// (a project handed over by a later start) must not run inside one, whether
// the loop leaves the main window enabled or not: it asks Depth().

class CModalLoop {
public:
    CModalLoop();
    ~CModalLoop();
    CModalLoop(const CModalLoop&) = delete;
    CModalLoop& operator=(const CModalLoop&) = delete;

    /// How many modal loops of this thread run now (nested ones each count).
    static int Depth();
};
