// The palette and progress dialogs as the program opens them, for
// screenshots under a virtual X server (shell_dialogs_screen.sh drives them
// with xdotool). Usage: shell_dialogs_screen palette|progress <folder>.
// Once the dialog is shown it writes <folder>/ready with the screen places
// the script needs; the palette scene writes <folder>/result when the dialog
// ends; the progress scene's job waits for <folder>/release.

#include "core/state/CGlobal.h"
#include "core/tasks/CProgressTask.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/WinHost.h"
#include "ui/shell/CDlgPaletteWnd.h"
#include "ui/shell/CDlgProgress.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Set in main before a dialog opens; the job's worker thread reads it as well, so it must not
// change after that.
std::string g_folder;

// Writes under a .part name and renames, so a script waiting for the file never reads half of it.
// The temporary stream closes at the end of its statement, before the rename.
void WriteFile(const std::string& name, const std::string& text)
{
    std::ofstream(g_folder + "/" + name + ".part") << text;
    std::rename((g_folder + "/" + name + ".part").c_str(), (g_folder + "/" + name).c_str());
}

std::string Centre(CWnd* wnd)
{
    RECT r{};
    wnd->GetWindowRect(&r);
    return std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
}

// Writes the places once the dialog has been shown and painted.
void WhenShown(std::function<std::string()> places)
{
    // OnInitDialog runs before the dialog is on screen, so measuring is put off by 500 ms and done
    // from the modal loop. The callers' lambdas hold the dialog's this, which must still exist by
    // then.
    QTimer::singleShot(500, qApp, [places] {
        QApplication::processEvents();
        WriteFile("ready", places());
    });
}

class ScreenPalette : public CDlgPalettePopup {
public:
    using CDlgPalettePopup::CDlgPalettePopup;
    BOOL OnInitDialog() override
    {
        const BOOL result = CDlgPalettePopup::OnInitDialog();
        WhenShown([this] {
            auto* pane = static_cast<CDlgPaletteWnd*>(GetPane());
            RECT swatch{};
            pane->Swatch(5).GetWindowRect(&swatch);
            // One line of eight numbers: the centres of swatch 5, field 0 and OK, then a point one
            // pixel inside the swatch's top left corner.
            return Centre(&pane->Swatch(5)) + " " + Centre(&pane->Field(0)) + " " + Centre(GetDlgItem(IDOK)) + " " +
                   std::to_string(swatch.left + 1) + " " + std::to_string(swatch.top + 1) + "\n";
        });
        return result;
    }
};

class WaitingJob : public CProgressTask {
public:
    ~WaitingJob() override { WaitUntilIdle(); }

protected:
    // Holds the dialog at 40 percent until the release file appears, looking every 20 ms. It does
    // not check for a stop request, so Cancel alone won't end it.
    int Run() override
    {
        ReportText(u"Reading the video", 0);
        SetProgress(40);
        while (!QFile::exists(QString::fromStdString(g_folder + "/release")))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetOutcome(OUTCOME_DONE);
        return 0;
    }
};

class ScreenProgress : public CDlgProgress {
public:
    using CDlgProgress::CDlgProgress;
    BOOL OnInitDialog() override
    {
        const BOOL result = CDlgProgress::OnInitDialog();
        WhenShown([this] {
            RECT r{};
            Bar().GetWindowRect(&r);
            char colours[32];
            // A COLORREF keeps red in its lowest byte, so the hex reads blue, green, red: pure red
            // prints as 0000FF.
            std::snprintf(colours, sizeof colours, "%06X %06X", unsigned(Bar().m_barColor),
                          unsigned(Bar().m_backColor));
            return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + " " +
                   std::to_string(r.bottom - r.top) + " " + colours + "\n";
        });
        return result;
    }
};

}  // namespace

// Exit code 2 means missing arguments or an unknown scene, 3 that the texts could not be loaded, 0
// that the scene ran.
int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string scene = argv[1];
    g_folder = argv[2];
    QApplication app(argc, argv);
    WinHost::Install();
    const std::string resources = std::string(TQ_SOURCE_DIR) + "/resources/lang/thornquaileENU.res";
    if (!CLangModule::Get().LoadFile(resources))
        return 3;
    if (scene == "palette") {
        COLORREF palette[CDlgPaletteWnd::kEntries] = {};
        ScreenPalette dialog(palette, nullptr);
        const INT_PTR code = dialog.DoModal();
        COLORREF edited[CDlgPaletteWnd::kEntries] = {};
        dialog.GetPalette(edited);
        char text[64];
        // Reports entry 5 because that is the swatch whose place the ready file gave. The palette
        // starts all zero, so 000000 means it was not changed.
        std::snprintf(text, sizeof text, "%d %06X\n", int(code), unsigned(edited[5]));
        WriteFile("result", text);
        return 0;
    }
    if (scene == "progress") {
        WaitingJob job;
        // The job is declared before the dialog that points to it, so the dialog is destroyed
        // first.
        ScreenProgress dialog({&job}, u"Indexing", TRUE, nullptr);
        const INT_PTR code = dialog.DoModal();
        WriteFile("result", std::to_string(code) + "\n");
        return 0;
    }
    return 2;
}
