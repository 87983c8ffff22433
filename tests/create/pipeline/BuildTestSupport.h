#pragma once
// Fixtures of the build tests: a private home (so the output and cache
// folders live in a temporary folder), the program's asset manager with the
// audio and video kinds, a project bound to the application state, the job
// list as a window that records every message of the build, and media made
// with the ffmpeg tool.

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetAudio.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "core/tasks/CProgressTask.h"
#include "create/pipeline/CBuildTask.h"
#include "model/objects/CDvdProject.h"
#include "platform/msg/CWnd.h"
#include "platform/msg/MsgCore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace buildtest {

namespace fs = std::filesystem;

inline CString U(const std::string& s)
{
    return CString::FromUtf8(s);
}

inline std::string S(const CString& s)
{
    return s.ToUtf8();
}

/// One message of the build as the job list receives it.
struct Row {
    UINT message = 0; // CProgressTask::WM_TASK_PROGRESS..WM_TASK_END
    long long value = 0;
    std::string text;
};

/// The job list: records every message; onMessage runs inside the handler.
/// With a shown list, every message goes on to it as well, so a test of the
/// windows reads the rows the user reads.
class RecorderWnd : public CWnd {
public:
    std::vector<Row> rows;
    std::function<void(const Row&)> onMessage;
    CWnd* shown = nullptr;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message < CProgressTask::WM_TASK_PROGRESS || message > CProgressTask::WM_TASK_END)
            return CWnd::WindowProc(message, wParam, lParam);
        Row row;
        row.message = message;
        if (message == CProgressTask::WM_TASK_BEGINSTEP) {
            row.text = wParam ? S(CString(reinterpret_cast<LPCTSTR>(wParam))) : std::string("<row>");
        } else if (message == CProgressTask::WM_TASK_PROGRESS) {
            row.value = static_cast<long long>(static_cast<INT_PTR>(wParam));
        } else if (message != CProgressTask::WM_TASK_ENDSTEP) {
            row.value = static_cast<long long>(wParam);
            row.text = lParam ? S(CString(reinterpret_cast<LPCTSTR>(lParam))) : std::string();
        }
        rows.push_back(row);
        if (onMessage)
            onMessage(rows.back());
        if (shown)
            shown->SendMessage(message, wParam, lParam);
        return 1;
    }

    /// The texts of WM_TASK_TEXT and WM_TASK_LINE lines of kind.
    std::vector<std::string> Lines(int kind) const
    {
        std::vector<std::string> out;
        for (const Row& row : rows)
            if ((row.message == CProgressTask::WM_TASK_TEXT || row.message == CProgressTask::WM_TASK_LINE) &&
                row.value == kind)
                out.push_back(row.text);
        return out;
    }
    const Row* End() const
    {
        for (const Row& row : rows)
            if (row.message == CProgressTask::WM_TASK_END)
                return &row;
        return nullptr;
    }
};

/// The build task the tests run: onProgress runs on the worker as the build
/// reports a position, before the job passes it on (the job list hears
/// positions later, posted), so a test can act at a given point of the build.
class ProbedBuildTask : public CBuildTask {
public:
    std::function<void(int)> onProgress;
    BOOL SetProgress(int position) override
    {
        if (onProgress)
            onProgress(position);
        return CBuildTask::SetProgress(position);
    }
};

/// A file's identity as the test compares it.
struct Stamp {
    std::uintmax_t inode = 0;
    std::uintmax_t size = 0;
    long long mtime = 0;
    bool operator==(const Stamp&) const = default;
};
std::map<std::string, Stamp> Stamps(const fs::path& folder);
/// The standard output of a shell command.
std::string Capture(const std::string& command);
/// The md5 of every file of a folder, by name.
std::map<std::string, std::string> Digests(const fs::path& folder);

/// Keeps Preferences' subtitle text style ("SubpTxtStyle") at style for the
/// life of the object: subtitles read from files meanwhile take it.
class SubtitleStyle {
public:
    explicit SubtitleStyle(const char16_t* style)
    {
        m_saved = CGlobal::Instance().GetSetting(CGlobal::SETTING_SUBPTXTSTYLE);
        CGlobal::Instance().SetSetting(CGlobal::SETTING_SUBPTXTSTYLE, style);
    }
    ~SubtitleStyle() { CGlobal::Instance().SetSetting(CGlobal::SETTING_SUBPTXTSTYLE, m_saved); }
    SubtitleStyle(const SubtitleStyle&) = delete;
    SubtitleStyle& operator=(const SubtitleStyle&) = delete;

private:
    CString m_saved;
};

class BuildTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Starts the task on the project and serves its messages until it ends;
    /// false when it would not start or did not end within a few minutes.
    bool Build(CBuildTask& task);
    bool Build() { return Build(m_task); }
    /// Builds the project with its first track as the first play; the end
    /// row's text on failure, else empty.
    std::string BuildOneTrack();
    /// Opens the sample description (two menus, two tracks) into the project.
    void LoadSample();
    /// Every line the build wrote in its list.
    std::string Said() const
    {
        std::string said;
        for (int kind = 0; kind <= 2; ++kind)
            for (const std::string& line : m_owner.Lines(kind))
                said += line + "\n";
        return said;
    }

    /// Puts the program's shape picture (shapes/GenericBlack.bmp) into the
    /// test's program folder: outline and box highlights are drawn with it.
    void InstallShapePicture() const;
    /// Runs the ffmpeg tool with these arguments (after -y), output last.
    static bool Ffmpeg(const std::string& arguments);
    /// A 760 x 300 picture of columns black, red and white in turn (the
    /// default key colours but blue), a run of one pixel at a time: a
    /// subtitle no simpler coding brings under a row's limit.
    static bool ColumnsPicture(const std::string& path);
    std::string Media(const std::string& name) const { return (m_root / "media" / name).string(); }
    CAssetToken Token(const std::string& name);
    fs::path CacheFolder() const;
    fs::path OutputFolder() const;

    fs::path m_root;
    CDvdProject m_project;
    RecorderWnd m_owner;
    ProbedBuildTask m_task;
    std::string m_savedHome;
};

} // namespace buildtest
