#include "ui/controls/COffscreenDC.h"

#include "platform/win/WinUser.h"

COffscreenDC::COffscreenDC(CDC* target, const RECT* area, CBitmap* keep) : m_target(target)
{
    // Without a buffer the context stays a memory context that takes no
    // drawing, so callers never need to check.
    CreateCompatibleDC(target);
    if (!target || target->IsPrinting() || target->GetClipBox(&m_clip) == RGN_ERROR)
        return;
    if (area && !IntersectRect(&m_clip, &m_clip, area))
        return;
    const int width = m_clip.right - m_clip.left;
    const int height = m_clip.bottom - m_clip.top;
    if (width <= 0 || height <= 0)
        return;
    CBitmap& buffer = keep ? *keep : m_bitmap;
    if (!buffer.GetSafeHandle() || buffer.GetWidth() != width || buffer.GetHeight() != height) {
        buffer.DeleteObject();
        if (!buffer.CreateCompatibleBitmap(target, width, height))
            return;
    }
    m_oldBitmap = SelectObject(&buffer);
    SetWindowOrg(m_clip.left, m_clip.top);
    // Start from the target's font and colours, as drawing on the target would.
    SelectObject(target->GetCurrentFont());
    SetTextColor(target->GetTextColor());
    SetBkColor(target->GetBkColor());
    m_buffering = true;
}

COffscreenDC::~COffscreenDC()
{
    if (!m_buffering)
        return;
    m_target->BitBlt(m_clip.left, m_clip.top, m_clip.right - m_clip.left, m_clip.bottom - m_clip.top, this,
                     m_clip.left, m_clip.top, SRCCOPY);
    SelectObject(m_oldBitmap);
    DeleteDC();
}
