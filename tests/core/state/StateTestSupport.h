#pragma once
// Doubles and fixtures for the application-state tests: a private home
// folder with its own store, and a document, project and listener that
// record what CGlobal does to them.

#include "core/state/CDvdKindTag.h"
#include "core/state/CGlobal.h"
#include "core/state/CUndoHistory.h"
#include "platform/mfc/CArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <string>
#include <vector>

// Points HOME and the XDG folders at a fresh temporary folder for one test.
class TempHome {
public:
    TempHome()
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array,
        // not a string literal.
        char pattern[] = "/tmp/tqstateXXXXXX";
        const char* made = mkdtemp(pattern);
        m_root = made ? made : "";
        // The old values must be saved before the calls below overwrite or remove them, or the
        // destructor would restore the test's own settings.
        Save("HOME");
        Save("XDG_CONFIG_HOME");
        Save("XDG_DATA_HOME");
        setenv("HOME", m_root.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
    }
    ~TempHome()
    {
        for (const auto& [name, value] : m_saved) {
            if (value.second)
                setenv(name.c_str(), value.first.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // With an error_code, remove_all reports file-system errors there; the throwing form could
        // end the program from this destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Root() const { return m_root; }

private:
    void Save(const char* name)
    {
        const char* value = std::getenv(name);
        // The flag tells an unset variable from an empty one: unset gives {"", false} and is unset
        // again, while empty gives {"", true} and is set back to "". The text is copied because a
        // later setenv may invalidate getenv's pointer.
        m_saved.push_back({name, {value ? value : "", value != nullptr}});
    }

    std::string m_root;
    std::vector<std::pair<std::string, std::pair<std::string, bool>>> m_saved;
};

// A project whose whole state is a list of numbers.
class TestProject : public CGlobalProject {
public:
    class History : public CUndoHistory {
    public:
        explicit History(TestProject& owner) : m_owner(owner) {}
        ~History() override = default;
        History(const History&) = delete;
        History& operator=(const History&) = delete;

        int snapshots = 0;
        bool failNextSave = false;

    protected:
        void SaveOwner(CArchive& ar) override
        {
            if (failNextSave) {
                // Cleared before the throw, so one request fails one save and the next succeeds.
                failNextSave = false;
                throw CArchiveException(CArchiveException::genericException);
            }
            ++snapshots;
            // The count goes first because the loader needs it to know how many values follow: {4,
            // 7} is written as 2, 4, 7.
            ar << static_cast<int>(m_owner.values.size());
            for (int v : m_owner.values)
                ar << v;
        }
        void ResetOwner() override { m_owner.values.clear(); }
        void LoadOwnerFresh(CArchive& ar) override
        {
            int count = 0;
            ar >> count;
            // A negative count is checked as 0, since -1 cast to ULONGLONG would be huge; the loop
            // then reads nothing and the list ends up empty.
            ar.CheckCount(ULONGLONG(count < 0 ? 0 : count), 4);
            std::vector<int> fresh;
            for (int i = 0; i < count; ++i) {
                int v = 0;
                ar >> v;
                fresh.push_back(v);
            }
            // Swapped in only after every read has succeeded, so an exception on the way leaves
            // the project's values as they were.
            m_owner.values.swap(fresh);
        }

    private:
        TestProject& m_owner;
    };

    TestProject() : history(*this) {}
    ~TestProject() override = default;
    TestProject(const TestProject&) = delete;
    TestProject& operator=(const TestProject&) = delete;

    CUndoHistory& GetUndoHistory() override { return history; }
    CDvdKindTag* GetProjectTag() override { return &projectTag; }
    CDvdKindTag* GetCurrentMenuTag() override { return currentMenu; }
    CDvdKindTag* GetCurrentTrackTag() override { return currentTrack; }
    double GetSizeMB() override { return 123.5; }

    std::vector<int> values;
    History history;
    CDvdKindTag projectTag{0};
    // Not owned; null until a test points it at a tag that outlives its use.
    CDvdKindTag* currentMenu = nullptr;
    CDvdKindTag* currentTrack = nullptr;
};

class TestDocument : public CGlobalDocument {
public:
    void SetModifiedFlag(BOOL flag) override
    {
        modified = flag != FALSE;
        // Counts repeated calls too, even when the flag keeps its value.
        ++modifiedCalls;
    }
    CString GetPathName() const override { return path; }

    bool modified = false;
    int modifiedCalls = 0;
    CString path;
};

// A log entry of TestListener: "<slot>:<hint>".
inline std::string Heard(int slot, UINT hint)
{
    return std::to_string(slot) + ":" + std::to_string(hint);
}

// Records every notification it hears in a shared log (Heard).
class TestListener : public CProjectListener {
public:
    TestListener(int slot, std::vector<std::string>& log) : m_slot(slot), m_log(log) {}

    void OnProjectChange(CProjectListener* sender, UINT hint, LPARAM parameter) override
    {
        (void)parameter;
        lastSender = sender;
        // Logged before the callback runs, so notifications that the callback triggers come later
        // in the log.
        m_log.push_back(Heard(m_slot, hint));
        if (onChange)
            onChange(hint);
    }
    // Logged as "<slot>:gone".
    void OnCurrentObjectGone() override
    {
        m_log.push_back(std::to_string(m_slot) + ":gone");
        if (onGone)
            onGone();
    }

    CProjectListener* lastSender = nullptr;
    std::function<void(UINT)> onChange;
    std::function<void()> onGone;

private:
    int m_slot;
    std::vector<std::string>& m_log;
};
