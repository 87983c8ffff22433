#pragma once
// CExtMemoryDC: a memory context over a rectangle of another context; what
// is drawn into it is copied back when it is destroyed, so a window paints
// without flicker. Coordinates stay those of the original context.

#include "platform/gdi/CDC.h"

class CExtMemoryDC : public CDC {
public:
    /// rect null: the original context's clip box.
    explicit CExtMemoryDC(CDC* dc, const RECT* rect = nullptr);
    ~CExtMemoryDC() override;
    CExtMemoryDC(const CExtMemoryDC&) = delete;
    CExtMemoryDC& operator=(const CExtMemoryDC&) = delete;

    /// Drops the drawing instead of copying it back.
    void __Flush(BOOL copyBack = TRUE);

private:
    CDC* m_pDC;
    RECT m_rect;
    CBitmap m_bitmap;
    CBitmap* m_pOldBitmap = nullptr;
    bool m_flushed = false;
};
