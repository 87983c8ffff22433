// Two measures of the properties host, each step beside its reference in
// turns; min/median/max of both and of the ratios printed with their goals:
//  1. Making each of 1,500 subtitles of a stream current in turn (host
//     update, pane update, paint) against a plain QWidget form with the same
//     controls set to the same values in the same run (goal: at most 3x,
//     under 16 ms a step).
//  2. A keystroke in a menu text of a 99-track, 100-menu project (the report
//     while typing takes no undo snapshot) against one undo snapshot of that
//     project (goal: at most 0.2). The key is typed as the platform delivers
//     it (press and release to the edit field, then the event loop's pass);
//     the figure of the text set through the window text, and that of the
//     same keys in a bare QPlainTextEdit of the field's size and font (what
//     the toolkit alone costs), are printed beside it.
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
#include "platform/win/WinHost.h"
#include "ui/inspector/CWndInspTxt.h"
#include "ui/inspector/CWndProperties.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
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

// One typed key: press and release to the widget, then the event loop's
// pass (the report, the repaint); milliseconds.
double TypeKey(QWidget* widget)
{
    const auto started = Clock::now();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
    return Ms(Clock::now() - started);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WinHost::Install();
    uibench::LoadTextsOrExit();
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
    bench::Goals goals;
    std::printf("select %d subtitles:\n", count);
    bench::PrintSpread("  host (ms a step)", host, "ms");
    bench::PrintSpread("  plain form (ms a step)", plain, "ms");
    bench::PrintSpread("  host / plain form", bench::Ratios(host, plain), "", 2);
    goals.AtMost("select: host / plain form, median", Median(bench::Ratios(host, plain)), 3);
    goals.AtMost("select: host, median", Median(host), 16, "ms");

    // 2. A keystroke in a menu text against one snapshot.
    std::vector<double> keystrokes;
    std::vector<double> setTexts;
    std::vector<double> plainKeys;
    std::vector<double> snapshots;
    bool reached = false;  // the typed keys are in the menu text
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
        CEdit& edit = pane->GetEditor().GetEdit();
        QWidget* field = WinHost::FromWnd(&edit)->Widget();
        CString typed;
        for (int i = 0; i < 40; ++i) {
            typed += u"x";
            auto started = Clock::now();
            edit.SetWindowText(typed);
            QApplication::processEvents();
            setTexts.push_back(Ms(Clock::now() - started));
            started = Clock::now();
            project.GetUndoHistory().Snapshot();
            snapshots.push_back(Ms(Clock::now() - started));
        }
        QPlainTextEdit bare;
        bare.setFont(field->font());
        bare.resize(field->size());
        bare.show();
        QApplication::processEvents();
        // Rounds of 40 keys from an empty field; both take turns.
        for (int round = 0; round < 10; ++round) {
            edit.SetWindowText(u"");
            bare.setPlainText(QString());
            QApplication::processEvents();
            for (int i = 0; i < 40; ++i) {
                keystrokes.push_back(TypeKey(field));
                plainKeys.push_back(TypeKey(&bare));
            }
        }
        reached = static_cast<const CDvdMenuText*>(text)->GetText().GetText() == CString(std::u16string(40, u'x').c_str());
        CGlobal::Instance().SetListener(nullptr, 2);
        CGlobal::Instance().SetCurrentObject(nullptr);
        properties.DestroyWindow();
        frame.DestroyWindow();
        CGlobal::Instance().SetDocument(nullptr, nullptr);
    }
    if (!reached)
        bench::OursFailed("the typed keys did not reach the menu text");
    // The keystrokes are typed in rounds after the snapshots: their ratio is of medians.
    const double snapshot = Median(snapshots);
    std::printf("a menu-text keystroke against one undo snapshot of 99 tracks and 100 menus:\n");
    bench::PrintSpread("  keystroke (ms)", keystrokes, "ms");
    bench::PrintSpread("  the same key in a bare QPlainTextEdit (ms)", plainKeys, "ms");
    bench::PrintSpread("  keystroke / bare key, in turns", bench::Ratios(keystrokes, plainKeys), "", 2);
    bench::PrintSpread("  text set through the window text (ms)", setTexts, "ms");
    bench::PrintSpread("  undo snapshot (ms)", snapshots, "ms");
    bench::PrintSpread("  window text / snapshot, in turns", bench::Ratios(setTexts, snapshots), "", 3);
    std::printf("  keystroke / snapshot (medians) %.3f\n", Median(keystrokes) / snapshot);
    goals.AtMost("keystroke / snapshot, medians", Median(keystrokes) / snapshot, 0.2);
    return goals.End();
}
