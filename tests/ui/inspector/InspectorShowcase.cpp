// The properties host in a frame, built as the program builds its panes: the
// host made at its final size as a child of the frame before the frame
// shows. Three buttons beside it make the track or the second subtitle
// current and save the project. The program writes, for the script that
// drives it (inspector_showcase.sh):
//   <ready>  once painted: the screen rectangles of the three buttons, the
//            subtitle's duration field, the sixth user operation's check box
//            and a point of the pane's own background;
//   <file>   the saved project, when Save is clicked.
// Usage: inspector_showcase <seconds> <ready file> <project file>

#include "tests/ui/editors/SessionSupport.h"

#include "core/state/CGlobal.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "model/objects/ProjectFile.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "platform/kit/CExtCmdManager.h"
#include "platform/lang/CLangModule.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"
#include "platform/win/WinControls.h"
#include "platform/win/WinHost.h"
#include "ui/controls/CCtrlToolBar.h"
#include "ui/inspector/CWndInspSubpic.h"
#include "ui/inspector/CWndInspTrack.h"
#include "ui/inspector/CWndProperties.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <string>

namespace {

using session::NullDocument;
using session::RectText;
using session::WriteFile;

constexpr UINT kTrackButton = 101, kSubtitleButton = 102, kSaveButton = 103;

template <class Pane>
Pane* FindPane()
{
    for (CWndInspector* pane : CWndProperties::Panes())
        if (auto* found = dynamic_cast<Pane*>(pane))
            return found;
    return nullptr;
}

class Frame : public CWnd {
public:
    CDvdProject* project = nullptr;
    CDvdTrack* track = nullptr;
    CDvdTrackSubpic* subtitle = nullptr;
    CString path;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
            switch (LOWORD(wParam)) {
            case kTrackButton: CGlobal::Instance().SetCurrentObject(track->GetKindTag()); return 0;
            case kSubtitleButton: CGlobal::Instance().SetCurrentObject(subtitle->GetKindTag()); return 0;
            case kSaveButton: Save(); return 0;
            default: break;
            }
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    void Save()
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        SerializeProjectFile(ar, *project);
        ar.Close();
        file.Close();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    QApplication app(argc, argv);
    WinHost::Install();
    CLangModule::Get().LoadFile(std::string(TQ_SOURCE_DIR) + "/resources/lang/thornquaileENU.res");
    RegisterModelClasses();
    CGlobal::Instance().SetSetting(CGlobal::SETTING_ISPAL, u"1");
    const int seconds = std::atoi(argv[1]);
    const QString ready = QString::fromLocal8Bit(argv[2]);

    CDvdProject project;
    NullDocument document;
    CGlobal::Instance().SetDocument(&project, &document);
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    CDvdTrackSubpic* items[3] = {};
    for (int i = 0; i < 3; ++i) {
        items[i] = new CDvdTrackSubpic(track);
        items[i]->SetTimeSpan(100 * i, 50);
        items[i]->GetText().SetText(i == 1 ? u"Second subtitle" : u"Subtitle");
        items[i]->AppendToStream(0, nullptr, nullptr);
    }

    Frame frame;
    frame.project = &project;
    frame.track = track;
    frame.subtitle = items[1];
    frame.path = CString(QString::fromLocal8Bit(argv[3]).toStdU16String().c_str());
    frame.CreateEx(0, nullptr, u"Inspector showcase", WS_OVERLAPPEDWINDOW, RECT{0, 0, 560, 640}, nullptr, 0);
    // The command profile the tool bars take their buttons' texts from, as the main frame makes it.
    g_CmdManager->ProfileSetup(CCtrlToolBar::ProfileName(), frame.m_hWnd);
    g_CmdManager->ProfileWndAdd(CCtrlToolBar::ProfileName(), frame.m_hWnd);
    CButton buttons[3];
    const std::pair<UINT, const char16_t*> captions[] = {
        {kTrackButton, u"Track"}, {kSubtitleButton, u"Subtitle 2"}, {kSaveButton, u"Save"}};
    for (int i = 0; i < 3; ++i)
        buttons[i].Create(captions[i].second, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{10, 10 + 40 * i, 130, 40 + 40 * i},
                          &frame, captions[i].first);
    CWndProperties host;
    host.Create(&frame, RECT{140, 0, 540, 620}, WS_CHILD | WS_VISIBLE);
    CCtrlToolBar::RegisterCommands(nullptr);
    CGlobal::Instance().SetListener(&host, 2);
    CGlobal::Instance().SetCurrentObject(track->GetKindTag());
    // The track pane opens on its user operations.
    auto* trackPane = FindPane<CWndInspTrack>();
    trackPane->GetTabs().PageSelectionSet(2);
    frame.ShowWindow(SW_SHOW);
    session::EndWhenClosed(frame);

    QTimer::singleShot(700, [&] {
        QString text;
        const char* names[] = {"track", "subtitle", "save"};
        for (int i = 0; i < 3; ++i) {
            RECT r;
            buttons[i].GetClientRect(&r);
            text += QStringLiteral("%1 %2\n").arg(names[i]).arg(RectText(buttons[i], r));
        }
        CCtrlEditTime& length = FindPane<CWndInspSubpic>()->GetGeneralPage().GetLength();
        RECT r;
        length.GetClientRect(&r);
        text += QStringLiteral("duration %1\n").arg(RectText(length, r));
        CCtrlList2& list = trackPane->GetUopPage().GetList();
        CRect cell;
        list.GetSubItemRect(5, 0, LVIR_BOUNDS, cell);
        text += QStringLiteral("uop5 %1\n").arg(RectText(list, cell));
        RECT corner{2, 2, 3, 3};
        text += QStringLiteral("panebg %1\n").arg(RectText(*trackPane, corner));
        WriteFile(ready, text);
    });
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    CGlobal::Instance().SetListener(nullptr, 2);
    host.DestroyWindow();
    frame.DestroyWindow();
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    return 0;
}
