/*
 * Draws into an off-screen bitmap that starts as a copy of the target's rectangle and is copied
 * back once, on the first flush or at destruction.
 */
#include "platform/kit/CExtMemoryDC.h"

CExtMemoryDC::CExtMemoryDC(CDC* dc, const RECT* rect) : m_pDC(dc)
{
    if (rect)
        m_rect = *rect;
    else if (dc)
        dc->GetClipBox(&m_rect);
    const int width = std::max<int>(1, m_rect.right - m_rect.left);
    const int height = std::max<int>(1, m_rect.bottom - m_rect.top);
    CreateCompatibleDC(dc);
    // Made from the target, since a fresh memory context would yield a monochrome bitmap.
    m_bitmap.CreateCompatibleBitmap(dc, width, height);
    m_pOldBitmap = SelectObject(&m_bitmap);
    SetWindowOrg(m_rect.left, m_rect.top);
    // Start from what is there, so parts left alone stay as they were.
    if (dc)
        BitBlt(m_rect.left, m_rect.top, width, height, dc, m_rect.left, m_rect.top, SRCCOPY);
}

CExtMemoryDC::~CExtMemoryDC()
{
    __Flush(TRUE);
}

void CExtMemoryDC::__Flush(BOOL copyBack)
{
    if (m_flushed)
        return;
    m_flushed = true;
    if (copyBack && m_pDC) {
        // Undoes the shifted origin so that source point 0, 0 is the bitmap's corner.
        SetWindowOrg(0, 0);
        m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, this, 0, 0,
                      SRCCOPY);
    }
    SelectObject(m_pOldBitmap);
    DeleteDC();
}
