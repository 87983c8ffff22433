// Two measures of the button pane, each step beside its reference in turns;
// min/median/max of both and of the ratios printed with their goals:
//  1. Making each of 36 buttons of a menu current in turn (host update, the
//     button pane's five pages updated, paint) against a plain QWidget form
//     with the same controls set to the same values in the same run (goal:
//     at most 3x, under 16 ms a step).
//  2. One step of a scale-slider drag on the visual page with the menu
//     editor listening (the report while dragging takes no undo snapshot)
//     against the canvas's repaint alone (goal: at most 1.3x).
// Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_button_select [rounds]

#include "bench/ui/UiBenchUtil.h"
#include "core/state/CGlobal.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "platform/win/WinHost.h"
#include "ui/editors/CWndMenuCanvas.h"
#include "ui/editors/CWndMenuEditor.h"
#include "ui/inspector/CWndInspButton.h"
#include "ui/inspector/CWndProperties.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QImage>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <vector>

using uibench::Clock;
using uibench::Median;
using uibench::Ms;

namespace {

// Entries are labelled 0 to items - 1, so a caller passes one more than the highest index it will
// set. An index past the end leaves a QComboBox with nothing selected. The combo belongs to its Qt
// parent.
QComboBox* Combo(QWidget* parent, int items)
{
    auto* combo = new QComboBox(parent);
    for (int i = 0; i < items; ++i)
        combo->addItem(QString::number(i));
    return combo;
}

// The controls of the button pane's five pages, in a plain tabbed form.
struct PlainForm {
    // Declared first because members are initialised in order: the controls below take &box or
    // tabs as their parent, so tabs in turn has to precede the controls built on it. The box
    // deletes them all with itself, which is why the raw pointers need no destructor.
    QWidget box;
    QLineEdit* name = new QLineEdit(&box);
    QComboBox* target = Combo(&box, 4);
    QTabWidget* tabs = new QTabWidget(&box);
    QComboBox* navigation = Combo(tabs, 2);
    // Entries 0 to 35 are the indexes of the menu's 36 buttons; the extra entry 36 is shown when a
    // direction has no neighbour.
    QComboBox* neighbours[4] = {Combo(tabs, 37), Combo(tabs, 37), Combo(tabs, 37), Combo(tabs, 37)};
    // Nine entries because Show adds one to the stream number: -1 lands on entry 0 and streams 0
    // to 7 on entries 1 to 8.
    QComboBox* streams[2] = {Combo(tabs, 9), Combo(tabs, 9)};
    QCheckBox* shown = new QCheckBox(QStringLiteral("Show"), tabs);
    QComboBox* autoAction = Combo(tabs, 2);
    QTextEdit* caption = new QTextEdit(tabs);
    QComboBox* placement = Combo(tabs, 5);
    QLineEdit* offsets[2] = {new QLineEdit(tabs), new QLineEdit(tabs)};
    QComboBox* source = Combo(tabs, 3);
    QSlider* scale = new QSlider(Qt::Horizontal, tabs);
    QComboBox* widget = Combo(tabs, 3);
    QComboBox* mode = Combo(tabs, 4);
    QComboBox* contrast[3] = {Combo(tabs, 16), Combo(tabs, 16), Combo(tabs, 16)};
    PlainForm()
    {
        auto* form = new QFormLayout(&box);
        form->addRow(QStringLiteral("Name"), name);
        form->addRow(QStringLiteral("Jump to"), target);
        form->addRow(tabs);
        QWidget* pages[5];
        QFormLayout* layouts[5];
        for (int i = 0; i < 5; ++i) {
            pages[i] = new QWidget(tabs);
            layouts[i] = new QFormLayout(pages[i]);
            tabs->addTab(pages[i], QString::number(i));
        }
        // Adding a control to a page's layout moves it from tabs to that page, so a control
        // outside the current page is updated but not painted.
        layouts[0]->addRow(navigation);
        for (QComboBox* combo : neighbours)
            layouts[0]->addRow(combo);
        layouts[0]->addRow(streams[0]);
        layouts[0]->addRow(streams[1]);
        layouts[0]->addRow(shown);
        layouts[0]->addRow(autoAction);
        layouts[1]->addRow(caption);
        layouts[1]->addRow(placement);
        layouts[1]->addRow(offsets[0]);
        layouts[1]->addRow(offsets[1]);
        layouts[2]->addRow(source);
        layouts[2]->addRow(scale);
        layouts[3]->addRow(widget);
        layouts[4]->addRow(mode);
        for (QComboBox* combo : contrast)
            layouts[4]->addRow(combo);
        // The range has to be set before the first Show, since QSlider starts at 0 to 99 and would
        // clamp negative values.
        scale->setRange(-100, 100);
        box.resize(400, 700);
        // Shown at once so that the changes made by Show lead to real painting in the event loop.
        box.show();
    }
    // Reads the values straight from the model and sets them control by control. Painting is left
    // to the caller's processEvents, which therefore has to stay inside the timed span.
    void Show(CDvdMenuButton& button)
    {
        name->setText(QString::fromStdU16String(std::u16string(CString(button.GetName()).View())));
        target->setCurrentIndex(button.GetTarget() ? 1 : 0);
        navigation->setCurrentIndex(button.GetAutoNavigation() ? 0 : 1);
        for (int d = 0; d < 4; ++d)
            neighbours[d]->setCurrentIndex(button.GetNeighbour(d, true) ? button.GetNeighbour(d, true)->GetIndex() : 36);
        streams[0]->setCurrentIndex(button.GetAudioStream() + 1);
        // GetSubpicStream fills this flag while returning the stream, so the check box can only be
        // set after that call.
        BOOL on = FALSE;
        streams[1]->setCurrentIndex(button.GetSubpicStream(&on) + 1);
        shown->setChecked(on != FALSE);
        autoAction->setCurrentIndex(button.GetAutoAction() ? 1 : 0);
        caption->setPlainText(QString::fromStdU16String(std::u16string(button.GetText().GetText().View())));
        placement->setCurrentIndex(button.GetTextPlacement());
        offsets[0]->setText(QString::number(button.GetTextOffset().x));
        offsets[1]->setText(QString::number(button.GetTextOffset().y));
        source->setCurrentIndex(button.GetVisual()->IsEmpty() ? 0 : 1);
        // The cast drops the fraction: a scale of 1.0 gives 50, and 0.75 gives 37.5, shown as 37.
        // Results beyond 100 either way are clamped by the slider.
        scale->setValue(int(button.GetVisual()->GetScale() * 50));
        widget->setCurrentIndex(button.GetWidget() ? 1 : 0);
        mode->setCurrentIndex(button.GetHiliteMode());
        for (int s = 0; s < 3; ++s)
            contrast[s]->setCurrentIndex(button.GetOwnerMenu()->GetButtonContrast(button.GetColorGroup(), s, 3));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WinHost::Install();
    WinHost::InstallRenderingHooks();
    uibench::LoadTextsOrExit();
    RegisterModelClasses();
    // Without an argument there are 20 rounds, giving 720 selections and 600 drag steps. Text that
    // is not a number reads as 0 and is raised to 1, so the sample lists are not empty.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    CDvdProject project;
    uibench::NullDocument document;
    CGlobal::Instance().SetDocument(&project, &document);
    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    menu->SetPAL(TRUE);
    std::vector<CDvdMenuButton*> buttons;
    for (int i = 0; i < 36; ++i) {
        CDvdMenuButton prototype;
        // A grid of six by six, each button 100 wide and 80 high with gaps of 10. Button 7 is in
        // column 1, row 1 and gets 130, 110, 230, 190; the last one ends at 670, 550, inside a PAL
        // picture of 720 by 576.
        prototype.SetButtonRect(RECT{20 + (i % 6) * 110, 20 + (i / 6) * 90, 120 + (i % 6) * 110, 100 + (i / 6) * 90});
        // The prototype lasts for one pass of the loop; the pointer AddItem returns is the one to
        // configure and keep.
        auto* button = static_cast<CDvdMenuButton*>(menu->AddItem(&prototype, -1));
        button->GetText().SetText(QStringLiteral("Button %1").arg(i).toStdU16String().c_str());
        // Stream and highlight mode differ between consecutive buttons, also from the last back to
        // the first, so a selection step has changed values to set. Both stay within the entries
        // of the plain form's combos.
        button->SetAudioStream(i % 8);
        button->SetHiliteMode(i % 4);
        buttons.push_back(button);
    }
    project.SetCurrentMenu(menu);
    CWnd frame;
    frame.CreateEx(0, nullptr, u"bench", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1300, 800}, nullptr, 0);
    CWndMenuEditor editor;
    editor.Create(WS_CHILD | WS_VISIBLE, &frame);
    editor.MoveWindow(0, 0, 900, 800);
    CWndProperties properties;
    properties.Create(&frame, RECT{900, 0, 1300, 800}, WS_CHILD | WS_VISIBLE);
    CGlobal::Instance().SetListener(&properties, 2);
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    // Works off the events of window creation here, so that they do not count in the first sample.
    QApplication::processEvents();

    // 1. Selecting buttons (the editor is not listening: the host alone).
    std::vector<double> host;
    std::vector<double> plain;
    {
        // The form lives only in this block; it is gone before the drag is timed and adds no
        // events there.
        PlainForm form;
        QApplication::processEvents();
        for (int round = 0; round < rounds; ++round) {
            for (CDvdMenuButton* button : buttons) {
                // Taking turns keeps the machine's state alike for both.
                auto started = Clock::now();
                CGlobal::Instance().SetCurrentObject(button->GetKindTag());
                // Posted updates and paints run here, inside the timed span; without this call the
                // figure would leave them out.
                QApplication::processEvents();
                host.push_back(Ms(Clock::now() - started));
                started = Clock::now();
                form.Show(*button);
                QApplication::processEvents();
                // One sample goes into each list per button, so equal positions in host and plain
                // belong to the same button and round.
                plain.push_back(Ms(Clock::now() - started));
            }
        }
    }
    bench::Goals goals;
    std::printf("select 36 buttons x %d:\n", rounds);
    bench::PrintSpread("  host (ms a step)", host, "ms");
    bench::PrintSpread("  plain form (ms a step)", plain, "ms");
    bench::PrintSpread("  host / plain form", bench::Ratios(host, plain), "", 2);
    goals.AtMost("select: host / plain form, median", Median(bench::Ratios(host, plain)), 3);
    goals.AtMost("select: host, median", Median(host), 16, "ms");

    // 2. A scale-slider drag step with the editor listening against the
    // canvas's repaint alone.
    CGlobal::Instance().SetListener(&editor, 4);
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    CWndInspButton* pane = nullptr;
    // Panes() is searched by type for the button pane, whose visual page is driven directly below.
    for (CWndInspector* candidate : CWndProperties::Panes())
        if (auto* found = dynamic_cast<CWndInspButton*>(candidate))
            pane = found;
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(QColor(30, 160, 220));
    const QString path = QDir::temp().filePath(QStringLiteral("bench_button_select.png"));
    // The visual's source is a token made from this path, so the picture is written to disk first
    // and removed only after the drag loop.
    picture.save(path);
    CMenuVisual visual;
    visual.SetSource(CWndMenuCanvas::TokenOfPath(CString(path.toStdU16String().c_str())));
    buttons[0]->SetVisual(&visual);
    // The selection loop ended on the last button, so this is a real change of object, and it
    // comes after SetVisual so that the pane is updated with the picture in place.
    CGlobal::Instance().SetCurrentObject(buttons[0]->GetKindTag());
    QApplication::processEvents();
    CWndInspVisual& page = pane->GetVisualPage();
    CCtrlSlider& slider = page.GetScaleSlider();
    std::vector<double> drag;
    std::vector<double> repaint;
    for (int step = 0; step < 30 * rounds; ++step) {
        // Sweeps from -30 to 29 and then jumps back: step 0 gives -30, step 59 gives 29, step 60
        // gives -30 again. The position differs from the previous one at every step.
        const int position = (step % 60) - 30;
        auto started = Clock::now();
        slider.SetPos(position);
        // SetPos moves the thumb without telling the parent, so the scroll message is sent by
        // hand. SB_THUMBTRACK marks a drag still in progress, and the slider's handle tells the
        // page which control moved. The position is cut to 16 bits: -30 travels as 65506 and is
        // only right when read as signed.
        page.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, position), reinterpret_cast<LPARAM>(slider.m_hWnd));
        QApplication::processEvents();
        // Sent rather than posted, so the canvas handles it before the clock is read.
        editor.GetCanvas().SendMessage(WM_PAINT);
        drag.push_back(Ms(Clock::now() - started));
        started = Clock::now();
        // Marks the whole canvas as out of date, so the reference is a full repaint and not just
        // what the drag step left over.
        editor.GetCanvas().Invalidate();
        editor.GetCanvas().SendMessage(WM_PAINT);
        QApplication::processEvents();
        repaint.push_back(Ms(Clock::now() - started));
    }
    std::printf("scale drag, %d steps:\n", 30 * rounds);
    bench::PrintSpread("  step with the editor listening (ms)", drag, "ms");
    bench::PrintSpread("  canvas repaint alone (ms)", repaint, "ms");
    bench::PrintSpread("  step / repaint", bench::Ratios(drag, repaint), "", 2);
    goals.AtMost("drag: step / repaint, median", Median(bench::Ratios(drag, repaint)), 1.3);
    QFile::remove(path);

    // The listeners, the project and the document are locals that CGlobal was given by pointer.
    // The listener slots and the current object are cleared before the windows go, the child
    // windows are destroyed before their frame, and the document is released last, while the
    // project still exists.
    CGlobal::Instance().SetListener(nullptr, 2);
    CGlobal::Instance().SetListener(nullptr, 4);
    CGlobal::Instance().SetCurrentObject(nullptr);
    editor.ShowMenu(nullptr);
    properties.DestroyWindow();
    editor.DestroyWindow();
    frame.DestroyWindow();
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    // The outcome of the goals becomes the exit code, so a script can act on it.
    return goals.End();
}
