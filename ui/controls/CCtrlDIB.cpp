#include "ui/controls/CCtrlDIB.h"

#include "assets/core/CAssetManager.h"
#include "assets/filters/CFilterResizeFit.h"
#include "assets/filters/CFilterResizeStretch.h"
#include "core/state/CGlobal.h"
#include "platform/gdi/CGdiObject.h"
#include "platform/gdi/GdiObject.h"
#include "platform/imaging/PLTextException.h"
#include "platform/ipp/IppImage.h"
#include "platform/win/WinClass.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinResources.h"

#include <algorithm>

namespace {

// A detached pixel block as a bitmap handle; null for a block without bits.
HBITMAP BitmapOf(PLDIBBlock block)
{
    if (!block.bits)
        return nullptr;
    return AdoptBitmapBits(std::move(block.bits), block.width, block.height, true);
}

}  // namespace

BEGIN_MESSAGE_MAP(CCtrlDIB, CWndDropGeneric)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CCtrlDIB::~CCtrlDIB()
{
    ReleasePicture();
}

CString& CCtrlDIB::DroppedPath()
{
    // Lives until the program ends, so a pointer sent with a drop stays valid.
    static CString* path = new CString;
    return *path;
}

BOOL CCtrlDIB::Create(LPCTSTR caption, CWnd* parent, const RECT& rect, DWORD style, UINT id, UINT dropMessage)
{
    m_caption = CString(caption ? caption : u"");
    m_dropMessage = dropMessage;
    return CreateEx(0, AfxRegisterWndClass(0), u"CCtrlDIB", style | WS_CLIPCHILDREN, rect, parent, id);
}

void CCtrlDIB::SetText(LPCTSTR caption)
{
    m_caption = CString(caption ? caption : u"");
}

void CCtrlDIB::DeleteShownBitmap()
{
    if (m_bitmap)
        ::DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    m_bitmapWidth = 0;
    m_bitmapHeight = 0;
}

void CCtrlDIB::ReleasePicture()
{
    DeleteShownBitmap();
    m_image.reset();
}

void CCtrlDIB::SetImage(PLBmp* image, COLORREF background)
{
    ReleasePicture();
    CRect client;
    if (m_hWnd)
        GetClientRect(&client);
    // An empty client area has nothing to fit into: the caption shows.
    if (image && client.Width() > 0 && client.Height() > 0) {
        try {
            CFilterResizeFit filter(client.Width(), client.Height(), background);
            PLDIBSection fitted;
            fitted.CreateFilteredCopy(*image, filter);
            m_bitmap = BitmapOf(fitted.DetachBits());
            if (m_bitmap) {
                m_bitmapWidth = client.Width();
                m_bitmapHeight = client.Height();
            }
        } catch (const PLTextException&) {
            ReleasePicture();
        }
    }
    if (m_hWnd)
        Invalidate(TRUE);
}

void CCtrlDIB::SetBitmap(HBITMAP bitmap, int width, int height)
{
    ReleasePicture();
    m_bitmap = bitmap;
    m_bitmapWidth = width;
    m_bitmapHeight = height;
    if (m_hWnd)
        Invalidate(TRUE);
}

int CCtrlDIB::MakeBackdrop()
{
    CRect client;
    if (m_hWnd)
        GetClientRect(&client);
    HBITMAP loaded = ::LoadBitmap(nullptr, MAKEINTRESOURCE(BACKDROP_BITMAP));
    if (!loaded)
        return IMAGE_FAILED;
    CBitmap backdrop;
    backdrop.Attach(loaded);
    if (client.Width() < 1 || client.Height() < 1)
        return IMAGE_FAILED;
    try {
        auto buffer = std::make_unique<PLDIBSection>();
        PLWinBmp source;
        const int height = backdrop.GetHeight();
        const std::ptrdiff_t stride = height > 1 ? backdrop.GetLine(1) - backdrop.GetLine(0) : backdrop.GetWidth() * 4;
        source.CreateFromPixels(backdrop.GetWidth(), height, backdrop.GetLine(0), stride, false, true);
        buffer->CreateFilteredCopy(source, CFilterResizeStretch(client.Width(), client.Height()));
        // The backdrop is opaque whatever its file holds.
        const IppiSize roi{buffer->GetWidth(), buffer->GetHeight()};
        const IppStatus status = ippiSet_8u_C4CR(255, buffer->GetBits() + 3, buffer->GetBytesPerLine(), roi);
        buffer->SetHasAlpha(true);
        m_image = std::move(buffer);
        return status == ippStsNoErr ? 0 : IMAGE_FAILED;
    } catch (const PLTextException&) {
        m_image.reset();
        return IMAGE_FAILED;
    }
}

int CCtrlDIB::Compose(PLBmp& picture)
{
    const int width = std::min(picture.GetWidth(), m_image->GetWidth());
    const int height = std::min(picture.GetHeight(), m_image->GetHeight());
    if (width < 1 || height < 1)
        return IMAGE_FAILED;
    try {
        PLDIBSection result;
        result.Create(width, height, 32, true);
        // Rows lie bottom line first: the top-left region starts that many
        // lines above each picture's bottom.
        const auto topLeft = [height](PLBmp& bmp) {
            return bmp.GetBits() + std::ptrdiff_t(bmp.GetHeight() - height) * bmp.GetBytesPerLine();
        };
        const IppStatus status = ippiAlphaComp_8u_AC4R(topLeft(picture), picture.GetBytesPerLine(), topLeft(*m_image),
                                                       m_image->GetBytesPerLine(), result.GetBits(),
                                                       result.GetBytesPerLine(), IppiSize{width, height}, ippAlphaOver);
        if (status != ippStsNoErr)
            return IMAGE_FAILED;
        m_image->CreateCopy(result);
        return 0;
    } catch (const PLTextException&) {
        return IMAGE_FAILED;
    }
}

void CCtrlDIB::RenderImage(PLBmp* image)
{
    if (!m_image && MakeBackdrop() != 0)
        return;
    if (!m_image || !image)
        return;
    try {
        CFilterResizeFit filter(m_image->GetWidth(), m_image->GetHeight(), 0);
        PLDIBSection fitted;
        fitted.CreateFilteredCopy(*image, filter);
        Compose(fitted);
    } catch (const PLTextException&) {
        // The working picture stays as it was.
    }
}

void CCtrlDIB::ConvertImageToBitmap()
{
    DeleteShownBitmap();
    if (!m_image)
        return;
    const int width = m_image->GetWidth();
    const int height = m_image->GetHeight();
    m_bitmap = BitmapOf(m_image->DetachBits());
    m_image.reset();
    if (m_bitmap) {
        m_bitmapWidth = width;
        m_bitmapHeight = height;
    }
}

void CCtrlDIB::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (m_bitmap) {
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        CBitmap* old = memory.SelectObject(CBitmap::FromHandle(m_bitmap));
        dc.StretchBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, m_bitmapWidth, m_bitmapHeight, SRCCOPY);
        memory.SelectObject(old);
        return;
    }
    dc.FillSolidRect(&client, CGlobal::Instance().GetColor(0));
    dc.DrawText(m_caption, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CCtrlDIB::OnDropItem(CObject* item)
{
    if (auto* token = dynamic_cast<CAssetToken*>(item))
        DropAssetToken(*token);
}

BOOL CCtrlDIB::DropAssetToken(const CAssetToken& token)
{
    CString& path = DroppedPath();
    if (CAssetManager::Instance().GetFilePath(token, path, CAssetManager::PATH_FILE) != 0)
        return FALSE;
    if (m_dropMessage != 0) {
        if (CWnd* target = GetOwner(); target && target->m_hWnd)
            target->SendMessage(m_dropMessage, reinterpret_cast<WPARAM>(path.GetString()), 0);
    }
    return TRUE;
}
