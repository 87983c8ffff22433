// The multiplex step of the program's own build, for a title that cannot be
// multiplexed, against the multiplexer's interface on the same streams. The
// title is bench_varnel_mux_holds's (parts of 8 Mbit/s video and 10 s at
// 9.9 Mbit/s with 448 kbit/s AC-3), its four subtitle streams text cues of a
// subtitle file each, every 0.4 s, each stream 0.1 s after the one before.
//
// The program runs as it does for a user, off screen: the application, its
// main window and job list, the title's description opened from the command
// line, the subtitle files imported into the track's streams 1 to 4, Build,
// and the program's own message loop (CWinApp::Run, with its idle work). The
// time of the row "Multiplexing" is taken from the messages the job list
// gets, from the row's name to the build's end (it fails near the end of the
// title), and so are the progress reports it took meanwhile. Then the same
// title without subtitles. Beside each, the multiplexer's interface runs the
// same streams (the subtitle streams the program drew) with the same outputs'
// folder. Each turn runs the four, the order turned round every other turn.
// Prints min/median/max of each and of program / interface with and without
// subtitles (goal: a median of 1.5 or less with subtitles).
//
//   bench_app_failing_multiplex [work folder] [seconds of a part, default 300] [turns, default 3]
//
// The media are made once with the ffmpeg tool in <work folder>/media and
// kept for reruns; the program's home is made afresh in <work folder>/home.

#include "app/CMainFrame.h"
#include "app/CVellocastApp.h"
#include "assets/core/CAssetManager.h"
#include "bench/varnel/FailingTitle.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "create/pipeline/CBuildStep.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/lang/CLangModule.h"
#include "platform/process/HeapSettings.h"
#include "platform/win/WinHost.h"

#include "tests/varnel/MuxTestMedia.h"

#include <QApplication>
#include <QFont>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace varnelbench;

namespace {

constexpr UINT WM_NEXT_STEP = WM_APP + 1;

// What the job list heard of the last build: taken ahead of its own
// procedure, which it then runs as always.
struct Heard {
    CString drawRow, muxRow; // the rows' names
    Clock::time_point drawBegan, muxBegan, muxEnded;
    bool drawing = false, multiplexing = false;
    double drawSeconds = 0;
    int muxReports = 0;
    int outcome = 0;
    CString endText;
    HWND driver = nullptr;
    WNDPROC listProc = nullptr;

    void Reset()
    {
        drawing = multiplexing = false;
        drawSeconds = 0;
        muxReports = 0;
        outcome = 0;
        endText.Empty();
        muxBegan = muxEnded = Clock::time_point{};
    }
};

Heard g_heard;

LRESULT JobListTap(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Heard& h = g_heard;
    const auto now = Clock::now();
    switch (message) {
    case CProgressTask::WM_TASK_TEXT:
        if (wParam == 0 && lParam != 0) {
            const CString text(reinterpret_cast<LPCTSTR>(lParam));
            if (text == h.drawRow) {
                h.drawing = true;
                h.drawBegan = now;
            } else if (text == h.muxRow) {
                h.multiplexing = true;
                h.muxBegan = now;
            }
        }
        break;
    case CProgressTask::WM_TASK_PROGRESS:
        h.muxReports += h.multiplexing ? 1 : 0;
        break;
    case CProgressTask::WM_TASK_BEGINSTEP:
    case CProgressTask::WM_TASK_END:
        if (h.drawing)
            h.drawSeconds = std::chrono::duration<double>(now - h.drawBegan).count();
        h.drawing = false;
        if (h.multiplexing)
            h.muxEnded = now;
        h.multiplexing = false;
        if (message == CProgressTask::WM_TASK_END) {
            h.outcome = static_cast<int>(wParam);
            h.endText = lParam != 0 ? CString(reinterpret_cast<LPCTSTR>(lParam)) : CString();
        }
        break;
    default:
        break;
    }
    const LRESULT result = CallWindowProc(h.listProc, hwnd, message, wParam, lParam);
    // After the list has handled the end (and posted its own word of it to
    // the frame): the next step.
    if (message == CProgressTask::WM_TASK_END)
        ::PostMessage(h.driver, WM_NEXT_STEP, 0, 0);
    return result;
}

enum class Side { ProgramWith, InterfaceWith, ProgramWithout, InterfaceWithout };

// Runs the turns' steps inside the program's loop, one step a message, and
// closes the main window after the last.
class Driver : public CWnd {
public:
    Driver(CVellocastApp& app, const FailingTitle& title, const std::vector<CString>& srt, const fs::path& home,
           int turns)
        : m_app(app), m_title(title), m_srt(srt), m_home(home)
    {
        // The first step draws the subtitles the interface takes.
        for (int turn = 0; turn < turns; ++turn) {
            std::vector<Side> order{Side::ProgramWith, Side::InterfaceWith, Side::InterfaceWithout,
                                    Side::ProgramWithout};
            if (turn % 2 == 1)
                std::reverse(order.begin(), order.end());
            m_steps.insert(m_steps.end(), order.begin(), order.end());
        }
    }

    std::vector<double> programWith, programWithout, interfaceWith, interfaceWithout, drawing, reports;
    double unitBytes = 0;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_NEXT_STEP)
            return CWnd::WindowProc(message, wParam, lParam);
        auto* frame = dynamic_cast<CMainFrame*>(m_app.m_pMainWnd);
        if (frame == nullptr)
            bench::OursFailed("the program has no main window");
        if (m_running) {
            m_running = false;
            TakeBuild();
        }
        // The frame hears of the end by a message posted after the list's:
        // a step comes back until the frame is idle again.
        if (frame->GetJobState() != 0) {
            PostMessage(WM_NEXT_STEP);
            return 0;
        }
        if (m_next == m_steps.size()) {
            frame->DestroyWindow();
            return 0;
        }
        const Side side = m_steps[m_next++];
        if (side == Side::InterfaceWith || side == Side::InterfaceWithout) {
            RunInterface(side == Side::InterfaceWith);
            PostMessage(WM_NEXT_STEP);
            return 0;
        }
        SetSubtitles(side == Side::ProgramWith);
        m_with = side == Side::ProgramWith;
        g_heard.Reset();
        m_running = true;
        frame->SendMessage(WM_COMMAND, CMainFrame::ID_BUILD);
        if (frame->GetJobState() != 1)
            bench::OursFailed("Build started nothing");
        return 0;
    }

private:
    CDvdTrack& Track()
    {
        auto* project = dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
        CDvdTrack* track = project && project->GetTrackCount() == 1 ? project->GetTrackAt(0) : nullptr;
        if (track == nullptr)
            bench::OursFailed("the program did not open the title's description");
        return *track;
    }

    void SetSubtitles(bool with)
    {
        CDvdTrack& track = Track();
        for (int n = 0; n < static_cast<int>(m_srt.size()); ++n) {
            track.ClearSubpicStream(n);
            CAssetToken token;
            int noRoom = 0;
            if (with && (CAssetManager::Instance().MakeToken(m_srt[n], token) != 0 ||
                         track.ImportSubtitles(token, n, &noRoom) != 0 || noRoom != 0))
                bench::OursFailed("the subtitle file %s did not go into stream %d", m_srt[n].ToUtf8().c_str(), n + 1);
        }
    }

    void TakeBuild()
    {
        const Heard& h = g_heard;
        const char* what = m_with ? "with subtitles" : "without subtitles";
        if (h.outcome != CProgressTask::OUTCOME_FAILED || h.muxBegan == Clock::time_point{})
            bench::OursFailed("the build %s should fail in its multiplex: outcome %d, %s", what, h.outcome,
                              h.endText.ToUtf8().c_str());
        if (m_firstMessage[m_with]) {
            std::printf("program %s: %s\n", what, h.endText.ToUtf8().c_str());
            m_firstMessage[m_with] = false;
        }
        const double seconds = std::chrono::duration<double>(h.muxEnded - h.muxBegan).count();
        (m_with ? programWith : programWithout).push_back(seconds);
        if (m_with) {
            drawing.push_back(h.drawSeconds);
            reports.push_back(h.muxReports);
            // The streams the program drew, for the interface.
            m_drawn.clear();
            std::uintmax_t bytes = 0;
            for (std::size_t n = 1; n <= m_srt.size(); ++n) {
                const fs::path drawn = CacheFolder() / ("Track1-" + std::to_string(n) + ".sup");
                const fs::path kept = m_home / ("drawn" + std::to_string(n) + ".sup");
                std::error_code ec;
                fs::copy_file(drawn, kept, fs::copy_options::overwrite_existing, ec);
                if (ec)
                    bench::OursFailed("the program drew no %s", drawn.c_str());
                bytes += fs::file_size(kept);
                m_drawn.push_back(kept.string());
            }
            std::size_t cues = 0;
            for (std::size_t n = 0; n < m_srt.size(); ++n)
                cues += FailingTitleCueStarts(m_title, static_cast<int>(n)).size();
            unitBytes = static_cast<double>(bytes) / static_cast<double>(std::max<std::size_t>(cues, 1));
        }
    }

    fs::path CacheFolder() const
    {
        CString folder;
        CGlobal::Instance().GetProjectFolder(1, folder);
        return fs::path(folder.ToUtf8());
    }

    void RunInterface(bool with)
    {
        const auto start = Clock::now();
        const muxmedia::DirectRun run = muxmedia::MuxDirect(m_title.video, m_title.ac3,
                                                            with ? m_drawn : std::vector<std::string>{},
                                                            (m_home / "interface.vob").string());
        (with ? interfaceWith : interfaceWithout).push_back(bench::Seconds(start));
        if (run.result == MPEGMUX_OK)
            bench::OursFailed("the interface's multiplex %s should fail", with ? "with subtitles" : "without");
        std::error_code ec;
        fs::remove(m_home / "interface.vob", ec);
    }

    CVellocastApp& m_app;
    const FailingTitle& m_title;
    std::vector<CString> m_srt;
    fs::path m_home;
    std::vector<Side> m_steps;
    std::size_t m_next = 0;
    bool m_running = false;
    bool m_with = false;
    bool m_firstMessage[2] = {true, true};
    std::vector<std::string> m_drawn;
};

// "00:01:02,300"
std::string SrtTime(double seconds)
{
    const long ms = static_cast<long>(seconds * 1000 + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld,%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
}

std::vector<CString> WriteSubtitleFiles(const FailingTitle& title, const fs::path& media)
{
    std::vector<CString> files;
    for (int n = 0; n < 4; ++n) {
        const fs::path path = media / ("cues" + std::to_string(n + 1) + "_" + std::to_string(title.seconds) + ".srt");
        std::ofstream out(path);
        int number = 0;
        for (double start : FailingTitleCueStarts(title, n)) {
            ++number;
            out << number << "\n"
                << SrtTime(start) << " --> " << SrtTime(start + 0.3) << "\nStream " << n + 1 << ", cue " << number
                << " of the title\nand a second line of words\n\n";
        }
        if (!out)
            bench::OursFailed("cannot write %s", path.c_str());
        files.push_back(CString::FromUtf8(path.string()));
    }
    return files;
}

void WriteDescription(const FailingTitle& title, const fs::path& path)
{
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<dvd type=\"pal\" wide=\"false\">\n  <menus></menus>\n  <tracks>\n"
        << "    <track><name>Title</name><video>" << title.video << "</video><audio>" << title.ac3
        << "</audio></track>\n  </tracks>\n  <first type=\"3\" index0=\"0\"/>\n</dvd>\n";
    if (!out)
        bench::OursFailed("cannot write %s", path.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    // As the program's main does, first.
    KeepLargeBlocksOutOfTheHeap();
    ShareOneHeapAmongThreads();
    std::setlocale(LC_ALL, "");
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/tq-bench-failing-multiplex");
    const int part = argc > 2 ? std::max(1, std::atoi(argv[2])) : 300;
    const int turns = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    bench::RequireTools({"ffmpeg"});
    const fs::path media = fs::absolute(work / "media"), home = fs::absolute(work / "home");
    FailingTitle title;
    if (!MakeFailingTitle(media.string(), part, 1, title))
        bench::ReferenceCannotRun("ffmpeg could not make the title");
    const std::vector<CString> srt = WriteSubtitleFiles(title, media);
    std::error_code ec;
    fs::remove_all(home, ec);
    for (const char* folder : {".config", ".local/share", "run", "tmp"})
        fs::create_directories(home / folder);
    fs::permissions(home / "run", fs::perms::owner_all, ec);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    setenv("TMPDIR", (home / "tmp").c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path description = home / "title.xml";
    WriteDescription(title, description);
    std::printf("title %d s (%d s at 8 Mbit/s, 10 s at 9.9 Mbit/s), 448 kbit/s AC-3, four subtitle streams of %zu "
                "cues\n",
                title.seconds, part, FailingTitleCueStarts(title, 0).size());
    std::fflush(stdout);

    // As the program's main does (AfxWinMain), with the program's loop run by
    // the bench so that it can drive the builds.
    QApplication qt(argc, argv);
    WinHost::Install();
    WinHost::InstallRenderingHooks();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
    // The program's texts (the program finds them beside itself).
    CLangModule::Get().LoadFile(TQ_SOURCE_DIR "/resources/lang/thornquaileENU.res");
    // No tip of the day at start-up.
    CGlobal::Instance().SetSetting(CGlobal::SETTING_TIP_STARTUP, u"0");
    CVellocastApp app;
    app.SetArguments({CString::FromUtf8(description.string())});
    if (!app.InitInstance())
        bench::OursFailed("the program did not start");
    auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
    if (frame == nullptr)
        bench::OursFailed("the program has no main window");
    Driver driver(app, title, srt, home, turns);
    driver.CreateMessageWindow(u"bench driver");
    g_heard.driver = driver.m_hWnd;
    CString name;
    name.Format(CResString(CBuildStep::kMultiplexingText), u"Title");
    g_heard.muxRow = name;
    g_heard.drawRow = CString(CResString(CBuildStep::kSubpicturesText));
    g_heard.listProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(frame->GetJobList().m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&JobListTap)));
    driver.PostMessage(WM_NEXT_STEP);
    app.Run();
    app.DestroyMainWindow();
    driver.DestroyWindow();

    std::printf("subtitle units of %.0f bytes on average\n", driver.unitBytes);
    bench::PrintSpread("drawing the subtitles (s)", driver.drawing, "s", 2);
    bench::PrintSpread("progress reports in the multiplex row", driver.reports, "", 0);
    const std::vector<double> with = bench::PrintTurns("program's multiplex, subtitles", driver.programWith,
                                                       "interface's multiplex, subtitles", driver.interfaceWith,
                                                       "program / interface, subtitles", "s", 2);
    bench::PrintTurns("program's multiplex, no subtitles", driver.programWithout, "interface's multiplex, no subtitles",
                      driver.interfaceWithout, "program / interface, no subtitles", "s", 2);
    bench::Goals goals;
    goals.AtMost("program / interface with subtitles, median", bench::Median(with), 1.5);
    return goals.End();
}
