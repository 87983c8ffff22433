#pragma once
// COffscreenDC: a double buffer over a target context. Drawing goes into a
// memory bitmap the size of the target's clip box, in the target's own
// coordinates; the destructor copies the clip box back in one blit, so a
// window painted through it never shows a half-drawn picture.

#include "platform/gdi/CDC.h"

class COffscreenDC : public CDC {
public:
    /// area, when given, limits the buffer to that part of the clip box.
    /// keep, when given, is a bitmap the caller holds from paint to paint:
    /// used as the buffer while it has the buffer's size, made again when not.
    /// It then starts with the last picture, so the caller draws every pixel.
    explicit COffscreenDC(CDC* target, const RECT* area = nullptr, CBitmap* keep = nullptr);
    ~COffscreenDC() override;

    /// The clip box the buffer covers, in the target's logical coordinates.
    const RECT& GetBufferRect() const { return m_clip; }
    bool IsBuffering() const { return m_buffering; }

private:
    CDC* m_target;
    CBitmap m_bitmap;
    CBitmap* m_oldBitmap = nullptr;
    RECT m_clip{};
    bool m_buffering = false;
};
