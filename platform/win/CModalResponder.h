#pragma once
// CModalResponder: the one place every modal interaction goes through:
// message boxes, dialogs (CDialog::DoModal), file and folder dialogs, page
// setup, popup menus (plain and kit), colour popups and drag loops.
//
// Normally each shows its Qt form and waits in a modal loop that keeps
// serving sent and posted messages. In test mode nothing is shown and nothing
// blocks: each call takes the next loaded answer of its kind. An unanswered
// call, or an answer of another kind, fires the failure hook (tests fail
// there) and returns cancel at once.

#include "platform/mfc/CString.h"
#include "platform/msg/CWnd.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CModalResponder {
public:
    enum class Kind { MessageBox, Dialog, File, Folder, PageSetup, PopupMenu, Color, DragLoop };

    /// One loaded answer. Which fields count depends on the kind:
    /// MessageBox / Dialog / PageSetup: button (IDOK, IDYES...), or driver;
    /// File: paths (empty: cancel); Folder: folder (empty: cancel);
    /// PopupMenu: command (0: dismissed); Color: color (with button IDOK);
    /// DragLoop: dropWindow and dropPoint (screen), null window: cancelled.
    struct Answer {
        Kind kind = Kind::MessageBox;
        int button = 0;
        std::vector<CString> paths;
        /// File: the filter entry chosen (from 1); 0 keeps the dialog's.
        DWORD filterIndex = 0;
        CString folder;
        UINT command = 0;
        COLORREF color = 0;
        HWND dropWindow = nullptr;
        POINT dropPoint;
        /// Drives a dialog after WM_INITDIALOG (clicks, sends, ends it). The
        /// dialog's modal loop then runs until it ends.
        std::function<void(CWnd* dialog)> driver;
    };

    /// What the last call of each kind showed, for tests to inspect.
    struct Seen {
        CString text;
        CString caption;
        UINT type = 0;
        /// Popup menus: each item as "text|flags" after update-UI ran.
        std::vector<std::pair<CString, UINT>> items;
        /// Popup menus: the screen point they were opened at.
        POINT point{};
    };

    static CModalResponder& Get();

    void SetTestMode(bool on);
    bool IsTestMode() const;
    /// Called with a short description of an unanswered or mismatched call.
    void SetFailureHook(std::function<void(const std::string& what)> hook);
    void Load(Answer answer);
    void LoadButton(Kind kind, int button);
    void LoadPaths(std::vector<CString> paths);
    void LoadFolder(const CString& folder);
    void LoadCommand(UINT command);
    void LoadDriver(Kind kind, std::function<void(CWnd*)> driver);
    void LoadDrop(HWND window, POINT screenPoint);
    /// Drops every loaded answer; answers how many were left.
    std::size_t Clear();
    std::size_t Pending() const;

    /// Modal calls: the next answer when it is of this kind; otherwise the
    /// failure hook runs and the result is empty (the caller cancels).
    std::optional<Answer> Take(Kind kind, const std::string& what);
    void Record(Kind kind, Seen seen);
    Seen LastSeen(Kind kind) const;

private:
    mutable std::mutex m_lock;  // guards every field below
    bool m_testMode = false;
    std::function<void(const std::string&)> m_failure;
    std::deque<Answer> m_answers;
    std::vector<std::pair<Kind, Seen>> m_seen;
};
