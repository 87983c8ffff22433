#pragma once
// CWndVideoCtrl: the video controls of the visual page. They choose the
// poster frame of a motion visual or, with the range on, the span of the
// video that plays, and render the frame under the slider for the page's
// preview. Each rendered frame is announced to the parent with WM_PREVIEW
// (wParam the control id), each change of the description with WM_CHANGED
// (wParam the control id, lParam 1 while the user is still dragging).

#include "platform/imaging/PLDIBSection.h"
#include "ui/controls/CCtrlEditTime.h"
#include "ui/controls/CCtrlSlider.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "platform/kit/CExtControls.h"

class CVisualMotion;
class CMpegVideo;

class CWndVideoCtrl : public CExtLayoutWnd {
    DECLARE_DYNAMIC(CWndVideoCtrl)
public:
    static constexpr UINT ID_START_LABEL = 4096;
    static constexpr UINT ID_END_LABEL = 4097;
    static constexpr UINT ID_LENGTH_LABEL = 4098;
    static constexpr UINT ID_POSITION = 4099;
    static constexpr UINT ID_START = 4100;
    static constexpr UINT ID_END = 4101;
    static constexpr UINT ID_LENGTH = 4102;
    static constexpr UINT ID_SLIDER = 4103;
    static constexpr UINT ID_RANGE = 4104;
    static constexpr UINT WM_PREVIEW = WM_USER + 1;
    static constexpr UINT WM_CHANGED = WM_USER + 2;
    /// What the slider tells the panel: a range marker is dragged, or
    /// released (wParam which markers, lParam the frame).
    static constexpr UINT WM_MARKER_DRAG = WM_USER + 1;
    static constexpr UINT WM_MARKER_RELEASE = WM_USER + 2;

    CWndVideoCtrl();
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    /// Binds the description (null unbinds; a description whose video cannot
    /// be read counts as none) and refreshes.
    void SetValue(CVisualMotion* motion);
    CVisualMotion* GetValue() const { return m_motion; }
    /// The last rendered frame at the preview size; null before the first.
    PLBmp* GetPreview() { return m_image.IsEmpty() ? nullptr : &m_image; }
    int GetFrameCount() const { return m_frameCount; }
    int GetPreviewWidth() const { return m_previewWidth; }
    int GetPreviewHeight() const { return m_previewHeight; }

    CCtrlSlider& GetSlider() { return m_slider; }
    CCtrlEditTime& GetTimeEdit(int index) { return m_times[index]; }
    CExtCheckBox& GetRangeBox() { return m_range; }
    /// The frame an edit shows at the video's rate.
    int EditFrames(int index) const;

    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnRangeClicked();
    LRESULT OnMarkerDrag(WPARAM which, LPARAM frame);
    LRESULT OnMarkerRelease(WPARAM which, LPARAM frame);
    LRESULT OnEditEnter(WPARAM key, LPARAM id);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);

    void Refresh();
    /// Shows the range state for on (markers, times, length) and renders.
    void ShowRange(bool on);
    void ShowFrames(int index, int frames);
    void RenderFrame(int frame);
    void MarkerMoved(WPARAM which, LPARAM frame, bool dragging);
    void SendChanged(bool dragging);
    CMpegVideo* Video() const;
    int Fps() const;

    CExtLabel m_labels[3];
    CCtrlEditTime m_times[4];
    CCtrlSlider m_slider;
    CExtCheckBox m_range;
    int m_frameCount = 0;
    double m_rate = 0.0;
    CVisualMotion* m_motion = nullptr;  // not owned
    int m_previewWidth = 0;
    int m_previewHeight = 0;
    PLDIBSection m_image;
    int m_labelWidth = -1;

    DECLARE_MESSAGE_MAP()
};
