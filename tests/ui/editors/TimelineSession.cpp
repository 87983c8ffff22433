// The track editor in a frame of its own, over a project with one track
// (the video and an audio file given), built as the program builds its
// tabs: the editor at its final size and parented before the frame shows,
// in the expanded view.
// The program writes, for the script that drives it (timeline_session.sh):
//   <ready>   once painted: the screen rectangles of the preview, the time
//             scale, the video bar and the first and third audio heads;
//   <state>   every 200 ms: "marks" with every mark's frame, "slots" with
//             1 or 0 for each audio slot holding a file, "cursor" its frame,
//             and the rectangles again;
//   <saved>   the project file, when F9 is pressed (as File > Save would).
// Usage: timeline_session <seconds> <video> <audio> <ready file> <state file> <project file>

#include "ProjectFileSupport.h"
#include "SessionSupport.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetAudio.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "ui/editors/CWndTrackEditor.h"
#include "ui/shell/DropHandlers.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The frame saves the project on F9, written whole under a temporary name.
class Frame : public CWnd {
public:
    CDvdProject* project = nullptr;
    QString saveTo;

    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1 + 8) {
            Save();
            return TRUE;
        }
        return CWnd::PreTranslateMessage(msg);
    }

    void Save() { session::SaveProject(*project, saveTo); }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 7)
        return 2;
    QApplication app(argc, argv);
    session::StartLikeTheProgram();
    CAssetManager& manager = CAssetManager::Instance();
    RegisterAudioAssetKind();
    RegisterMpegAssetKind();
    manager.Purge(true, true);
    RegisterDropHandlers();
    const int seconds = std::atoi(argv[1]);
    const QString ready = QString::fromLocal8Bit(argv[4]);
    const QString state = QString::fromLocal8Bit(argv[5]);

    CDvdProject project;
    session::NullDocument document;
    CGlobal::Instance().SetDocument(&project, &document);
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    CAssetToken video;
    CAssetToken audio;
    if (manager.MakeToken(CString(QString::fromLocal8Bit(argv[2]).toStdU16String().c_str()), video) != 0
        || manager.MakeToken(CString(QString::fromLocal8Bit(argv[3]).toStdU16String().c_str()), audio) != 0)
        return 3;
    const int videoCode = track->SetVideo(video, TRUE);
    const int audioCode = videoCode == 0 ? track->SetAudio(audio, 0, 0) : 0;
    if (videoCode != 0 || audioCode != 0) {
        fprintf(stderr, "video %d, audio %d\n", videoCode, audioCode);
        return 4;
    }

    Frame frame;
    frame.project = &project;
    frame.saveTo = QString::fromLocal8Bit(argv[6]);
    frame.CreateEx(0, nullptr, u"Timeline session", WS_OVERLAPPEDWINDOW, RECT{0, 0, 1100, 760}, nullptr, 0);
    CRect client;
    frame.GetClientRect(&client);
    CWndTrackEditor editor;
    editor.Create(WS_CHILD | WS_VISIBLE, &frame);
    editor.MoveWindow(0, 0, client.Width(), client.Height(), FALSE);
    CGlobal::Instance().SetListener(&editor, 5);
    editor.OnProjectChange(ChangeHint::REFRESH, 0, 0);
    // All eight audio rows, so that the third head can be reached.
    editor.GetTime().SelectTab(1);
    frame.ShowWindow(SW_SHOW);
    session::EndWhenClosed(frame);

    // The windows' places as they stand now.
    auto places = [&] {
        QString text;
        RECT r;
        editor.GetPreview().GetClientRect(&r);
        text += QStringLiteral("preview %1\n").arg(session::RectText(editor.GetPreview(), r));
        CTimeLineScale& scale = editor.GetScale();
        scale.GetClientRect(&r);
        text += QStringLiteral("scale %1\n").arg(session::RectText(scale, r));
        CTimeLineBar* bar = editor.GetVideoRows().GetBar(0);
        bar->GetClientRect(&r);
        text += QStringLiteral("videobar %1\n").arg(session::RectText(*bar, r));
        for (int row : {0, 2}) {
            CTimeLineBarHead* head = editor.GetAudioRows().GetHead(row);
            head->GetClientRect(&r);
            text += QStringLiteral("head%1 %2\n").arg(row).arg(session::RectText(*head, r));
        }
        return text;
    };
    QTimer::singleShot(1500, [&] { session::WriteFile(ready, places()); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QString text = QStringLiteral("marks");
        for (POSITION pos = track->GetFirstMarkPosition(); pos;)
            text += QStringLiteral(" %1").arg(track->GetNextMark(pos)->GetFrame());
        text += QStringLiteral("\nslots");
        for (int slot = 0; slot < CDvdTrack::kAudioSlots; ++slot) {
            int source = 0;
            text += track->GetAudio(source, slot).IsEmpty() ? QStringLiteral(" 0") : QStringLiteral(" 1");
        }
        text += QStringLiteral("\ncursor %1\n").arg(editor.GetScale().GetCursor()->GetFrame());
        text += places();
        session::WriteFile(state, text);
    });
    poll.start(200);
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    CGlobal::Instance().SetListener(nullptr, 5);
    editor.DestroyWindow();
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    return 0;
}
