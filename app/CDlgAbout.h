#pragma once
// The About window: a borderless picture with the version below it and an
// OK button; the whole window drags like a caption.

#include "platform/gdi/CGdiObject.h"
#include "platform/kit/CExtControls.h"
#include "platform/win/CDialog.h"
#include "platform/win/WinControls.h"
#include "ui/controls/CExtLayoutManager.h"

#include <memory>

class CDlgAbout : public CDialog {
public:
    static constexpr UINT ID_VERSION = 4096;
    static constexpr UINT kButtonText = 177;
    /// Room below the picture for the version and the button.
    static constexpr int kBelowPicture = 55;

    /// table null: the About layout.
    CDlgAbout(UINT bitmapId, const ExtLayoutEntry* table, CWnd* parent);
    ~CDlgAbout() override;

    /// "Version: " and the program's version.
    static CString VersionText();
    SIZE PictureSize() const { return m_pictureSize; }
    CEdit& GetVersion() { return m_version; }

protected:
    void CreateControls() override;
    SIZE DialogSize() const override;
    BOOL OnInitDialog() override;
    LRESULT OnNcHitTest(CPoint screen);
    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type);
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnLayoutMgr(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CExtLayoutManager m_layout;
    std::unique_ptr<CBitmap> m_picture;
    SIZE m_pictureSize{0, 0};
    CExtButton m_ok;
    CEdit m_version;
};
