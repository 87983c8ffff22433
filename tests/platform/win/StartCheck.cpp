// The program's start on the windowing layer: AfxWinMain makes the Qt
// application, InitInstance makes the main frame, and the loop ends when the
// frame closes (here right away, through a posted WM_CLOSE). With the argument
// "fail" the start fails with the main frame open, which AfxWinMain must
// destroy (the frame deletes itself) before ExitInstance and before the Qt
// application goes. Exit code 0 is a pass.

#include "platform/win/CWinApp.h"
#include "platform/win/WinHost.h"

#include <QApplication>

#include <cstring>

namespace {

int g_liveFrames = 0;

class CountedFrame : public CFrameWnd {
public:
    CountedFrame() { ++g_liveFrames; }
    ~CountedFrame() override { --g_liveFrames; }
};

class StartApp : public CWinApp {
public:
    CFrameWnd* frame = nullptr;
    bool hosted = false;
    BOOL InitInstance() override
    {
        frame = new CFrameWnd;
        if (!frame->CreateEx(0, nullptr, u"start", 0x00CF0000, RECT{0, 0, 200, 100}, nullptr, 0))
            return FALSE;
        m_pMainWnd = frame;
        hosted = WinHost::FromWnd(frame) != nullptr && QApplication::font().pixelSize() == 11;
        frame->ShowWindow(SW_SHOW);
        frame->PostMessage(WM_CLOSE);
        return TRUE;
    }
    int ExitInstance() override
    {
        delete frame;
        return hosted ? 0 : 2;
    }
};

class FailedStartApp : public CWinApp {
public:
    bool closedBeforeExit = false;
    BOOL InitInstance() override
    {
        auto* frame = new CountedFrame;
        frame->m_bAutoDelete = true;
        if (!frame->CreateEx(0, nullptr, u"start", 0x00CF0000, RECT{0, 0, 200, 100}, nullptr, 0))
            return FALSE;
        m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        return FALSE;
    }
    int ExitInstance() override
    {
        closedBeforeExit = m_pMainWnd == nullptr && g_liveFrames == 0;
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "fail") == 0) {
        FailedStartApp app;
        const int code = AfxWinMain(argc, argv, app);
        return code == 1 && app.closedBeforeExit ? 0 : 3;
    }
    StartApp app;
    return AfxWinMain(argc, argv, app);
}
