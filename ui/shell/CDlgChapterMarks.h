#pragma once
// CDlgChapterMarks: asks how many chapter marks to spread over a track, or
// how many seconds apart to put them. Built in code on the generic template
// and laid out by its table.

#include "platform/kit/CExtControls.h"
#include "platform/win/CDialog.h"
#include "ui/controls/CCtrlEditNumeric.h"
#include "ui/controls/CExtLayoutManager.h"
#include "ui/shell/CCtrlLabelFormat.h"

class CDlgChapterMarks : public CDialog {
public:
    enum : UINT {
        ID_HEADING = 4096,
        ID_COUNT = 4097,
        ID_INTERVAL = 4098,
        ID_UNIT = 4099,
        ID_EVEN = 4100,
        ID_FIXED = 4101,
    };
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 180;
    static constexpr int kDefaultCount = 9;
    static constexpr double kDefaultInterval = 300.0;

    explicit CDlgChapterMarks(CWnd* parent = nullptr);

    /// The results (also the defaults): count, even spacing, interval in seconds.
    int m_count = kDefaultCount;
    bool m_even = true;
    double m_interval = kDefaultInterval;

    void OnOK() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CCtrlEditInteger& CountField() { return m_countField; }
    CCtrlEditNumeric& IntervalField() { return m_intervalField; }

protected:
    SIZE DialogSize() const override { return SIZE{kWidth, kHeight}; }
    CString DialogCaption() const override;
    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);

    DECLARE_MESSAGE_MAP()

private:
    LRESULT OnLayoutRequest(int id, LayoutRequest* request);
    // Enter in a field: a count outside 1..99 becomes 1; the count's text is selected.
    void OnEditEnter();
    // The interval field outside 0.2..3600 (or empty) becomes the default.
    void CorrectInterval();

    CExtLayoutManager m_layout;
    CExtRadioButton m_evenButton;
    CExtRadioButton m_fixedButton;
    CCtrlLabelFormat m_heading;
    CCtrlLabelFormat m_unit;
    CExtButton m_ok;
    CExtButton m_cancel;
    CCtrlEditInteger m_countField{9};
    CCtrlEditNumeric m_intervalField{9, 4};
    int m_headingWidth = -1;
    int m_headingHeight = -1;
};
