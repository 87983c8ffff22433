#pragma once
// CCtrlDIB: a child window that shows one picture stretched to its client
// area, or its caption centred on interface colour 0 when it has none. A
// second way of filling it composes pictures with transparency over a
// backdrop (bitmap 380 of the language module, stretched to the view):
// RenderImage builds up a working picture, ConvertImageToBitmap hands it to
// the painting side. A dropped file's path goes to the owner (else the
// parent) with the drop message the owner chose: wParam points at one path
// string shared by every view, valid until the next drop.
//
// Imaging failures (an empty client area included) leave the view without a
// picture; nothing escapes the control.

#include "assets/core/CAssetToken.h"
#include "platform/gdi/CDC.h"
#include "platform/imaging/PLDIBSection.h"
#include "ui/controls/CWndDrop.h"

#include <memory>

class CCtrlDIB : public CWndDropGeneric {
public:
    static constexpr UINT BACKDROP_BITMAP = 380;
    /// The result of a failed backdrop or composition.
    static constexpr int IMAGE_FAILED = 104;
    /// The drop kinds handed to the drop handlers' acceptance test.
    static constexpr DWORD DROP_KINDS = 0x200;

    CCtrlDIB() = default;
    ~CCtrlDIB() override;

    BOOL Create(LPCTSTR caption, CWnd* parent, const RECT& rect, DWORD style, UINT id, UINT dropMessage);
    /// No repaint; a null text gives no caption.
    void SetText(LPCTSTR caption);
    /// The picture fitted to the client size on the background colour; null
    /// clears the view. Always repaints.
    void SetImage(PLBmp* image, COLORREF background);
    /// Takes over the bitmap and its size; repaints.
    void SetBitmap(HBITMAP bitmap, int width, int height);
    /// Composes the picture over the working picture (the backdrop first).
    void RenderImage(PLBmp* image);
    /// The working picture becomes the shown one (none without one); no repaint.
    void ConvertImageToBitmap();

    // The drop window's operations.
    BOOL IsDropEnabled() override { return m_dropMessage != 0; }
    DWORD GetDropKinds() override { return DROP_KINDS; }
    /// Takes a dropped asset token (other items are ignored).
    void OnDropItem(CObject* item) override;
    /// 0 when the token has no file path; else 1, and the path goes to the
    /// owner (else the parent) with the drop message.
    BOOL DropAssetToken(const CAssetToken& token);

    /// The path of the last dropped file (shared by every view).
    static CString& DroppedPath();

    CString m_caption;
    HBITMAP m_bitmap = nullptr;
    int m_bitmapWidth = 0;
    int m_bitmapHeight = 0;
    std::unique_ptr<PLDIBSection> m_image;
    UINT m_dropMessage = 0;

protected:
    /// 0, or IMAGE_FAILED with no working picture.
    int MakeBackdrop();
    /// 0, or IMAGE_FAILED with the working picture unchanged.
    int Compose(PLBmp& picture);
    void ReleasePicture();
    void DeleteShownBitmap();

    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};
