#pragma once
// Drawables of one rectangle: the textured quad (a picture with an optional
// mask, or a colour through an optional mask) and the text quad. Rectangles
// are in the scene's centred coordinates, y up (top >= bottom), at z = 1.0.
// Every drawable has its own lock; setters and Draw take it.

#include "create/CD3DView.h"

class CD3DClock;
class CD3DTextTexture;
class CD3DTextureSource;
class CDvdText;
class CImageSource;
class CLayeredImage;
class CMpegVideo;

class CD3DQuad : public CD3DDrawable {
public:
    CD3DQuad() = default;
    ~CD3DQuad() override;

    int Draw() override;
    virtual void SetClock(CD3DClock* clock);
    /// ARGB diffuse colour (used when there is no picture).
    virtual void SetColour(DWORD argb);
    /// index 0 picture, 1 mask (mask stage mode). Each replaces the source at
    /// the index; none leaves it empty. A failed load leaves it empty too.
    virtual int SetVideo(int index, CMpegVideo* video, int start, int end, int loopOffset, double duration_s,
                         int fitMode, float zoom, POINT offset);
    virtual int SetLayer(int index, CLayeredImage* layered, LPCTSTR layerName, int fitMode, float zoom,
                         POINT offset);
    virtual int SetImage(int index, CImageSource* image, int fitMode, float zoom, POINT offset);
    /// Stores the rectangle; the sources get its size.
    void SetRect(const RECT& rect);

    CD3DTextureSource* GetSource(int index) const { return m_sources[index & 1]; }
    DWORD GetColour() const { return m_colour; }

private:
    int Replace(int index, int result, CD3DTextureSource* source);

    CD3DClock* m_pClock = nullptr;
    CD3DTextureSource* m_sources[2] = {};  // owned: picture, mask
    CCriticalSection m_lock;                // guards sources, rectangle and colour
    RECT m_rect{};
    DWORD m_colour = 0;
};

class CD3DTextQuad : public CD3DDrawable {
public:
    CD3DTextQuad() = default;
    ~CD3DTextQuad() override;

    int Draw() override;
    virtual void SetClock(CD3DClock* clock);
    /// Drops the texture; a non-empty text gets a new one.
    virtual int SetText(const CDvdText* text, int bodyAlpha, int outlineAlpha, BOOL antialiased);
    void SetRect(const RECT& rect);
    /// A rectangle of fractional edges (left, top, right, bottom): a text
    /// drawn at the render target's own scale is placed on whole pixels of
    /// it, each column of the text on one column of the target.
    void SetRect(const float (&edges)[4]);

    CD3DTextTexture* GetTexture() const { return m_pTexture; }

private:
    CD3DClock* m_pClock = nullptr;
    CCriticalSection m_lock;  // guards the texture and the rectangle
    CD3DTextTexture* m_pTexture = nullptr;
    float m_edges[4] = {};    // left, top, right, bottom
};
