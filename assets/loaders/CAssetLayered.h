#pragma once
// Layered-image assets (Photoshop documents): the composite picture through
// CImageSource (0x40000) and every layer, placed at its offset on a canvas of
// the document's size, through CLayeredImage (0xC0000), found by its name.

#include "assets/loaders/CAssetImage.h"
#include "platform/mfc/CDWordArray.h"
#include "platform/mfc/MapBase.h"
#include "platform/mfc/CMapStringToString.h"
#include "platform/imaging/PLPixel32.h"

#include <memory>
#include <vector>

class CAssetLayered;
class PLPSDDecoder;

/// Layers by name. Each call pins its asset and answers the pin's code when
/// that fails.
class CLayeredImage : public CAssetInterface {
public:
    explicit CLayeredImage(CAssetLayered& asset) : m_asset(asset) {}
    CAsset* GetAsset() const override;
    /// 0; names holds each distinct layer name once.
    virtual int GetLayerNames(CStringArray& names);
    /// The same in the order of the layers in the file (a name that several
    /// layers share stands where its last layer stands).
    int GetLayerNamesInFileOrder(CStringArray& names);
    /// 0; 416 ASSET_NO_SUCH_PSD_LAYER for a name no layer has (dst is left
    /// untouched); 104 when the kit fails. Names match with case.
    virtual int GetLayer(PLBmp& dst, LPCTSTR name, const PLFilter* filter = nullptr);
    /// The layer fitted into width x height on white; with a side below 1,
    /// the layer at the document's size.
    virtual int GetLayerFitted(PLBmp& dst, LPCTSTR name, int width, int height);

private:
    CAssetLayered& m_asset;
};

class CAssetLayered : public CAssetImage {
public:
    /// Canvas pixels (layer count x document size) one document may hold;
    /// more is refused with 102 before the layers are read.
    static constexpr long long kMaxLayerPixels = 1LL << 28;

    CAssetLayered(CAssetManager& manager, const CAssetToken& token);
    ~CAssetLayered() override;

    CAssetInterface* GetInterface(DWORD id) override;
    int Load() override;
    void Unload() override;
    std::size_t GetLoadedBytes() const override;

    int GetLayerCount() const { return static_cast<int>(m_layers.size()); }
    const std::vector<PLPoint>& GetLayerOffsets() const { return m_offsets; }

protected:
    /// Reads every layer of the open decoder onto canvases of the composite's
    /// size; 0, 102 or 104.
    int ReadLayers(PLPSDDecoder& decoder);
    /// Runs read(decoder) with the kit's failures turned into codes; a failed
    /// load keeps nothing.
    template <class Read>
    int LoadWith(Read read);
    int TakeComposite(std::unique_ptr<PLDIBSection> composite);

    CLayeredImage m_layeredImage;
    std::vector<std::unique_ptr<PLDIBSection>> m_layers;
    std::vector<PLPoint> m_offsets;
    // Name to layer index, kept in the class library's bucket order so the
    // names list the same way every time.
    mfc_detail::MapBase<CString, int, LPCTSTR, mfc_detail::StringKeyTraits> m_names;

    friend class CLayeredImage;
};

class CAssetLayeredZip : public CAssetZipPacked<CAssetLayered> {
public:
    using CAssetZipPacked::CAssetZipPacked;
    int Load() override;
};
