// Two measures of the properties host, printed with their goals:
//  1. Making each of 1,500 subtitles of a stream current in turn (host
//     update, pane update, paint) against a plain QWidget form with the same
//     controls set to the same values in the same run (goal: at most 3x,
//     under 16 ms a step).
//  2. A keystroke in a menu text of a 99-track, 100-menu project (the report
//     while typing takes no undo snapshot) against one undo snapshot of that
//     project (goal: at most 0.2).
// Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_inspector_select [subtitles]

#include "bench/ui/UiBenchUtil.h"
#include "core/state/CGlobal.h"
#include "core/state/CUndoHistory.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuText.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/WinHost.h"
#include "ui/inspector/CWndInspTxt.h"
#include "ui/inspector/CWndProperties.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <vector>

using uibench::Clock;
using uibench::Median;
using uibench::Ms;

namespace {

// The same controls as the subtitle pane's, in a plain form.
struct PlainForm {
    QWidget box;
    QTextEdit* text = new QTextEdit(&box);
    QLineEdit* start = new QLineEdit(&box);
    QLineEdit* length = new QLineEdit(&box);
    QCheckBox* forced = new QCheckBox(QStringLiteral("Forced"), &box);
    QComboBox* contrast[2] = {new QComboBox(&box), new QComboBox(&box)};
    QSpinBox* outline = new QSpinBox(&box);
    PlainForm()
    {
        auto* form = new QFormLayout(&box);
        form->addRow(text);
        form->addRow(QStringLiteral("Start"), start);
        form->addRow(QStringLiteral("Duration"), length);
        form->addRow(forced);
        for (QComboBox* combo : contrast) {
            for (int c = 0; c <= 15; ++c)
                combo->addItem(QString::number(c));
            form->addRow(combo);
        }
        form->addRow(outline);
        box.resize(400, 600);
        box.show();
    }
    void Show(const CDvdTrackSubpic& item)
    {
        text->setPlainText(QString::fromStdU16String(std::u16string(item.GetText().GetText().View())));
        start->setText(QString::number(item.GetStart()));
        length->setText(QString::number(item.GetLength()));
        forced->setChecked(item.GetForced() != FALSE);
        contrast[0]->setCurrentIndex(item.GetColor().GetContrast(3));
        contrast[1]->setCurrentIndex(item.GetColor().GetContrast(1));
        outline->setValue(item.GetText().GetOutlineWidth());
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WinHost::Install();
    CLangModule::Get().LoadFile((QCoreApplication::applicationDirPath() + "/thornquaileENU.res").toStdString());
    RegisterModelClasses();
    const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 1500;

    // 1. Selecting subtitles.
    std::vector<double> host;
    std::vector<double> plain;
    {
        CDvdProject project;
        uibench::NullDocument document;
        CGlobal::Instance().SetDocument(&project, &document);
        CDvdTrack* track = project.AddTrack(-1, nullptr);
        std::vector<CDvdTrackSubpic*> items;
        for (int i = 0; i < count; ++i) {
            auto* item = new CDvdTrackSubpic(track);
            item->SetTimeSpan(50 * i, 40);
            item->GetText().SetText(QStringLiteral("Subtitle %1").arg(i).toStdU16String().c_str());
            item->AppendToStream(0, nullptr, nullptr);
            items.push_back(item);
        }
        CWnd frame;
        frame.CreateEx(0, nullptr, u"bench", WS_POPUP | WS_VISIBLE, RECT{0, 0, 420, 640}, nullptr, 0);
        CWndProperties properties;
        properties.Create(&frame, RECT{0, 0, 400, 620}, WS_CHILD | WS_VISIBLE);
        CGlobal::Instance().SetListener(&properties, 2);
        PlainForm form;
        QApplication::processEvents();
        for (CDvdTrackSubpic* item : items) {
            // Taking turns keeps the machine's state alike for both.
            auto started = Clock::now();
            CGlobal::Instance().SetCurrentObject(item->GetKindTag());
            QApplication::processEvents();
            host.push_back(Ms(Clock::now() - started));
            started = Clock::now();
            form.Show(*item);
            QApplication::processEvents();
            plain.push_back(Ms(Clock::now() - started));
        }
        CGlobal::Instance().SetListener(nullptr, 2);
        CGlobal::Instance().SetCurrentObject(nullptr);
        properties.DestroyWindow();
        frame.DestroyWindow();
        CGlobal::Instance().SetDocument(nullptr, nullptr);
    }
    const double ours = Median(host);
    const double theirs = Median(plain);
    std::printf("select %d subtitles: host %.3f ms a step, plain form %.3f ms (medians); ratio %.2f (goal <= 3, "
                "under 16 ms a step)\n",
                count, ours, theirs, ours / theirs);

    // 2. A keystroke in a menu text against one snapshot.
    std::vector<double> keystrokes;
    std::vector<double> snapshots;
    {
        CDvdProject project;
        uibench::NullDocument document;
        CGlobal::Instance().SetDocument(&project, &document);
        for (int i = 0; i < 99; ++i)
            project.AddTrack(-1, nullptr);
        CDvdMenuText prototype;
        CDvdMenuObj* text = nullptr;
        for (int i = 0; i < 100; ++i) {
            CDvdMenu* menu = project.AddMenu(-1, nullptr);
            for (int k = 0; k < 4; ++k)
                text = menu->AddItem(&prototype, -1);
        }
        CWnd frame;
        frame.CreateEx(0, nullptr, u"bench", WS_POPUP | WS_VISIBLE, RECT{0, 0, 420, 640}, nullptr, 0);
        CWndProperties properties;
        properties.Create(&frame, RECT{0, 0, 400, 620}, WS_CHILD | WS_VISIBLE);
        CGlobal::Instance().SetListener(&properties, 2);
        CGlobal::Instance().SetCurrentObject(text->GetKindTag());
        QApplication::processEvents();
        CWndInspTxt* pane = nullptr;
        for (CWndInspector* candidate : CWndProperties::Panes())
            if (auto* found = dynamic_cast<CWndInspTxt*>(candidate))
                pane = found;
        CString typed;
        for (int i = 0; i < 40; ++i) {
            typed += u"x";
            auto started = Clock::now();
            pane->GetEditor().GetEdit().SetWindowText(typed);
            QApplication::processEvents();
            keystrokes.push_back(Ms(Clock::now() - started));
            started = Clock::now();
            project.GetUndoHistory().Snapshot();
            snapshots.push_back(Ms(Clock::now() - started));
        }
        CGlobal::Instance().SetListener(nullptr, 2);
        CGlobal::Instance().SetCurrentObject(nullptr);
        properties.DestroyWindow();
        frame.DestroyWindow();
        CGlobal::Instance().SetDocument(nullptr, nullptr);
    }
    const double key = Median(keystrokes);
    const double snapshot = Median(snapshots);
    std::printf("menu-text keystroke %.3f ms, one undo snapshot of 99 tracks and 100 menus %.3f ms (medians); "
                "ratio %.3f (goal <= 0.2)\n",
                key, snapshot, key / snapshot);
    return 0;
}
