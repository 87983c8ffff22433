#pragma once
// The highlight quad: a subpicture highlight or image subtitle, an image
// (plain or recoloured) faded by an alpha level through the texture factor,
// or a plain diffuse rectangle, with an optional text on top.

#include "create/CD3DView.h"

#include <cstdint>
#include <memory>

class CD3DTextQuad;
class CD3DTextureSource;
class CDvdText;
class CImageSource;
class CLayeredImage;

class CD3DHighlightQuad : public CD3DDrawable {
public:
    CD3DHighlightQuad();
    ~CD3DHighlightQuad() override;

    int Draw() override;
    /// Replaces the image; with colours and a count it is recoloured, else
    /// plain (stretch, zoom 1, no offset). None leaves no image.
    virtual int SetText(const CDvdText* text, POINT offset, int bodyAlpha, int outlineAlpha);
    int SetImage(CImageSource* image, const std::uint32_t* from, const std::uint32_t* to, int count,
                 std::uint32_t fill);
    int SetLayer(CLayeredImage* layered, LPCTSTR layerName, const std::uint32_t* from, const std::uint32_t* to,
                 int count, std::uint32_t fill);
    /// 0..255; 255 draws without fading.
    void SetAlpha(int alpha);
    /// Also resizes the image and re-places the text.
    void SetRect(const RECT& rect);
    void SetColour(DWORD argb);
    DWORD GetColour() const;
    /// Drops text and image and resets the alpha to 255.
    void Release();

    CD3DTextQuad* GetTextQuad() const { return m_pTextQuad; }

private:
    void PlaceText();

    CD3DTextureSource* m_pSource = nullptr;  // owned
    int m_alpha = 255;
    RECT m_rect{};
    DWORD m_colour = 0;
    CD3DTextQuad* m_pTextQuad = nullptr;     // owned; only while the text is not empty
    POINT m_textOffset{0, 0};
    RECT m_textRect{};
    std::unique_ptr<CDvdText> m_pText;       // the text last set
    mutable CCriticalSection m_lock;         // guards everything above
};
