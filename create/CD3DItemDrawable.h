#pragma once
// The menu item drawable: a menu object's picture (layer 0, fill and crop),
// mask (layer 1, mask stage mode), overlay (layer 2) and text. It forwards
// to one of two implementations chosen once per process from the
// "SinglePassBlend" setting at the first construction: CD3DItemSinglePass
// draws up to three texture stages in one fan, CD3DItemTwoPass at most two
// stages per fan with the overlay as a fan of its own. Both draw the same
// picture (within rounding).
//
// A video pair (picture video through a mask video) or a coloured mask (a
// colour through a mask video) takes the overlay's place.

#include "create/CD3DQuad.h"

#include <memory>

class CDvdText;
class CImageSource;
class CLayeredImage;
class CMpegVideo;

/// What both implementations and the forwarder offer.
class CD3DItemBase : public CD3DDrawable {
public:
    static constexpr int LAYER_PICTURE = 0;
    static constexpr int LAYER_MASK = 1;
    static constexpr int LAYER_OVERLAY = 2;

    virtual void SetClock(CD3DClock* clock) = 0;
    /// The centred rectangle goes to the quads; sources get the pixel
    /// rectangle's size; the text is placed again.
    virtual void SetRect(const RECT& centred, const RECT& pixels) = 0;
    virtual int SetVideo(int index, CMpegVideo* video, int start, int end, int loopOffset, double duration_s,
                         float zoom, POINT offset) = 0;
    virtual int SetLayer(int index, CLayeredImage* layered, LPCTSTR layerName, float zoom, POINT offset) = 0;
    virtual int SetImage(int index, CImageSource* image, float zoom, POINT offset) = 0;
    virtual int SetColourMask(DWORD argb, CMpegVideo* mask, int start, int end, int loopOffset,
                              double duration_s) = 0;
    virtual int SetVideoPair(CMpegVideo* video, CMpegVideo* mask, int start, int end, int loopOffset,
                             double duration_s) = 0;
    /// The text, antialiased, body and outline alpha 255, centred on the
    /// item and moved by offset. The same text again is only re-placed.
    virtual int SetText(const CDvdText* text, POINT offset) = 0;
    /// The texture source that shows layer index, or null.
    virtual CD3DTextureSource* GetLayerSource(int index) const = 0;

    /// The fit mode of a layer.
    static int FitModeOf(int index);
};

/// Shared parts of the two implementations: device, clock, rectangles, the
/// embedded text quad and the last text.
class CD3DItemImpl : public CD3DItemBase {
public:
    CD3DItemImpl();
    ~CD3DItemImpl() override;
    void SetDevice(IDirect3DDevice8* device) override;
    void SetClock(CD3DClock* clock) override;
    int SetText(const CDvdText* text, POINT offset) override;

    CD3DTextQuad& GetTextQuad() { return m_textQuad; }

protected:
    void PlaceText();
    /// A quad on the item's device, clock and rectangle.
    std::unique_ptr<CD3DQuad> NewQuad() const;

    CD3DClock* m_pClock = nullptr;
    RECT m_rect{};
    RECT m_pixelRect{};
    CD3DTextQuad m_textQuad;
    std::unique_ptr<CDvdText> m_pText;
    POINT m_textOffset{0, 0};
    RECT m_textRect{};
    mutable CCriticalSection m_lock;  // guards everything of the item
};

class CD3DItemTwoPass : public CD3DItemImpl {
public:
    CD3DItemTwoPass() = default;
    ~CD3DItemTwoPass() override;
    int Draw() override;
    void SetRect(const RECT& centred, const RECT& pixels) override;
    int SetVideo(int index, CMpegVideo* video, int start, int end, int loopOffset, double duration_s, float zoom,
                 POINT offset) override;
    int SetLayer(int index, CLayeredImage* layered, LPCTSTR layerName, float zoom, POINT offset) override;
    int SetImage(int index, CImageSource* image, float zoom, POINT offset) override;
    int SetColourMask(DWORD argb, CMpegVideo* mask, int start, int end, int loopOffset, double duration_s) override;
    int SetVideoPair(CMpegVideo* video, CMpegVideo* mask, int start, int end, int loopOffset,
                     double duration_s) override;
    CD3DTextureSource* GetLayerSource(int index) const override;

    CD3DQuad* GetMainQuad() const { return m_pMain.get(); }
    CD3DQuad* GetSecondQuad() const { return m_pSecond.get(); }

private:
    template <class Load>
    int LoadLayer(int index, Load load);

    std::unique_ptr<CD3DQuad> m_pMain;    // picture and mask
    std::unique_ptr<CD3DQuad> m_pSecond;  // overlay, video pair or coloured mask
};

class CD3DItemSinglePass : public CD3DItemImpl {
public:
    CD3DItemSinglePass() = default;
    ~CD3DItemSinglePass() override;
    int Draw() override;
    void SetRect(const RECT& centred, const RECT& pixels) override;
    int SetVideo(int index, CMpegVideo* video, int start, int end, int loopOffset, double duration_s, float zoom,
                 POINT offset) override;
    int SetLayer(int index, CLayeredImage* layered, LPCTSTR layerName, float zoom, POINT offset) override;
    int SetImage(int index, CImageSource* image, float zoom, POINT offset) override;
    int SetColourMask(DWORD argb, CMpegVideo* mask, int start, int end, int loopOffset, double duration_s) override;
    int SetVideoPair(CMpegVideo* video, CMpegVideo* mask, int start, int end, int loopOffset,
                     double duration_s) override;
    CD3DTextureSource* GetLayerSource(int index) const override;

    CD3DTextureSource* GetSource(int index) const { return m_sources[index].get(); }
    CD3DQuad* GetMaskQuad() const { return m_pMaskQuad.get(); }

private:
    template <class Make>
    int LoadLayer(int index, Make make);
    template <class Fill>
    int LoadMaskQuad(Fill fill);

    std::unique_ptr<CD3DTextureSource> m_sources[3];  // picture, mask, overlay
    std::unique_ptr<CD3DQuad> m_pMaskQuad;            // video pair or coloured mask
};

/// The forwarder the scenes create.
class CD3DItemDrawable : public CD3DItemBase {
public:
    CD3DItemDrawable();
    ~CD3DItemDrawable() override;

    void SetDevice(IDirect3DDevice8* device) override;
    int Draw() override;
    void SetClock(CD3DClock* clock) override;
    void SetRect(const RECT& centred, const RECT& pixels) override;
    int SetVideo(int index, CMpegVideo* video, int start, int end, int loopOffset, double duration_s, float zoom,
                 POINT offset) override;
    int SetLayer(int index, CLayeredImage* layered, LPCTSTR layerName, float zoom, POINT offset) override;
    int SetImage(int index, CImageSource* image, float zoom, POINT offset) override;
    int SetColourMask(DWORD argb, CMpegVideo* mask, int start, int end, int loopOffset, double duration_s) override;
    int SetVideoPair(CMpegVideo* video, CMpegVideo* mask, int start, int end, int loopOffset,
                     double duration_s) override;
    int SetText(const CDvdText* text, POINT offset) override;
    CD3DTextureSource* GetLayerSource(int index) const override;

    /// True when this process draws items in one pass (read once).
    static bool IsSinglePass();
    CD3DItemBase* GetImpl() const { return m_pImpl.get(); }

private:
    std::unique_ptr<CD3DItemBase> m_pImpl;
};
