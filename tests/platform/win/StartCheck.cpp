// The program's start on the windowing layer: AfxWinMain makes the Qt
// application, InitInstance makes the main frame, and the loop ends when the
// frame closes (here right away, through a posted WM_CLOSE). Exit code 0 is a pass.

#include "platform/win/CWinApp.h"
#include "platform/win/WinHost.h"

#include <QApplication>

namespace {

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

}  // namespace

int main(int argc, char** argv)
{
    StartApp app;
    return AfxWinMain(argc, argv, app);
}
