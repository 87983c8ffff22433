#pragma once
// How a visual, a widget role or a button highlight holds a media asset: the
// capability interface the asset manager handed out (not owned; the asset
// stays in the manager's cache) and the kind of use, with what each kind
// needs besides.

#include "assets/loaders/CAssetImage.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

#include <memory>
#include <vector>

class CAssetInterface;
class MD5;
class PLBmp;

class CVisualSource {
public:
    /// Kinds: motion video, still image, layered image.
    static constexpr int KIND_MOTION = 0x1;
    static constexpr int KIND_STILL = 0x40000;
    static constexpr int KIND_LAYERS = 0xC0000;

    CVisualSource(CAssetInterface* iface, int kind) : m_pInterface(iface), m_nKind(kind) {}
    virtual ~CVisualSource() = default;
    CVisualSource& operator=(const CVisualSource&) = delete;

    virtual void AddToDigest(MD5& digest) const;
    /// A copy sharing the interface.
    virtual CVisualSource* Clone() const = 0;
    virtual CAssetInterface* GetInterface() const { return m_pInterface; }
    /// Lets go of the interface, keeping the kind and values (a source kept
    /// only to be written back once its file is gone).
    void DropInterface() { m_pInterface = nullptr; }
    /// Same kind and interface; derived classes compare their own fields.
    virtual bool IsEqual(const CVisualSource& other) const;

    int GetKind() const { return m_nKind; }

protected:
    CVisualSource(const CVisualSource&) = default;

    CAssetInterface* m_pInterface;
    int m_nKind;
};

/// A video: played (motion 1) or shown as its poster frame.
class CVisualMotion : public CVisualSource {
public:
    explicit CVisualMotion(CAssetInterface* iface) : CVisualSource(iface, KIND_MOTION) {}
    void AddToDigest(MD5& digest) const override;
    CVisualSource* Clone() const override { return new CVisualMotion(*this); }
    bool IsEqual(const CVisualSource& other) const override;

    BOOL m_bMotion = TRUE;
    LONG m_nPosterFrame = 0;
    LONG m_nStartFrame = 0;
    LONG m_nEndFrame = 0; // 0: the end of the video
    LONG m_nOffset = 0;
    double m_dDuration = -1.0; // seconds; negative: computed from the frames
};

class CVisualStill : public CVisualSource {
public:
    explicit CVisualStill(CAssetInterface* iface) : CVisualSource(iface, KIND_STILL) {}
    CVisualSource* Clone() const override { return new CVisualStill(*this); }
};

/// Chosen layers of a layered picture.
class CVisualLayers : public CVisualSource {
public:
    explicit CVisualLayers(CAssetInterface* iface) : CVisualSource(iface, KIND_LAYERS) {}
    void AddToDigest(MD5& digest) const override;
    CVisualSource* Clone() const override { return new CVisualLayers(*this); }
    bool IsEqual(const CVisualSource& other) const override;

    std::vector<CString> m_layerNames;
};

/// A still image derived from another picture: answers GetAsset and GetSize
/// as the base picture and makes its pixels from the base's in MakeImage.
class CDerivedImage : public CImageSource {
public:
    /// base must be a still-image interface of a loaded asset.
    explicit CDerivedImage(CImageSource& base);
    CAsset* GetAsset() const override { return m_base.GetAsset(); }
    int GetSize(int& width, int& height) override { return m_base.GetSize(width, height); }
    CImageSource& GetBase() const { return m_base; }

private:
    CImageSource& m_base;
};

/// The silhouette of a picture: black with the picture's transparency.
class CVisualAlphaShape : public CVisualSource {
public:
    explicit CVisualAlphaShape(CImageSource* base);
    CVisualSource* Clone() const override { return new CVisualAlphaShape(m_pBase); }
    CAssetInterface* GetInterface() const override { return m_image.get(); }

private:
    class Image : public CDerivedImage {
    public:
        using CDerivedImage::CDerivedImage;
        int GetImage(PLBmp& dst, const PLFilter* filter = nullptr) override;
    };
    CImageSource* m_pBase;
    std::unique_ptr<Image> m_image;
};

/// A button's outline or box highlight: the default black picture with a
/// transparent inside when the width leaves one.
class CVisualOutlineShape : public CVisualSource {
public:
    explicit CVisualOutlineShape(CImageSource* base, int width = 0);
    CVisualSource* Clone() const override { return new CVisualOutlineShape(m_pBase, m_nWidth); }
    CAssetInterface* GetInterface() const override;
    bool IsEqual(const CVisualSource& other) const override;

    void SetWidth(int width) { m_nWidth = width; }
    int GetWidth() const { return m_nWidth; }

private:
    class Image : public CDerivedImage {
    public:
        Image(CImageSource& base, const CVisualOutlineShape& owner) : CDerivedImage(base), m_owner(owner) {}
        /// 104 when the fill fails.
        int GetImage(PLBmp& dst, const PLFilter* filter = nullptr) override;

    private:
        const CVisualOutlineShape& m_owner;
    };
    CImageSource* m_pBase;
    int m_nWidth;
    std::unique_ptr<Image> m_image;
};

/// The picture of a still source, or the one layer of a layered source that
/// names exactly one, fitted into width x height (kept aspect, centred on
/// background 0) for a palette thumbnail; owned by the caller. Null for no
/// source, any other source and a failing copy.
std::unique_ptr<PLBmp> FitSourcePicture(const CVisualSource* source, int width, int height);
