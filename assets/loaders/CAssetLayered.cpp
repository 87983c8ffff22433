/*
 * Decodes a layered document twice: once for the flattened composite, which becomes the inherited
 * picture, and once layer by layer. Each layer is redrawn on a canvas of the composite's size, so
 * the layers share one coordinate system. The composite must therefore be taken before ReadLayers
 * runs. m_names maps a layer's name to its index in m_layers, and lookups by name go through it. A
 * load is all or nothing: LoadWith drops composite, layers and names when a step reports an error.
 */
#include "assets/loaders/CAssetLayered.h"

#include "assets/filters/CFilterOffsetCopy.h"
#include "assets/filters/CFilterResizeFit.h"
#include "core/text/DvdErr.h"
#include "platform/imaging/PLPSDDecoder.h"
#include "platform/imaging/PLTextException.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kFitBackground = 0xFFFFFF; // white

} // namespace

// ---- CLayeredImage -----------------------------------------------------------

CAsset* CLayeredImage::GetAsset() const
{
    return &m_asset;
}

// Names come in the map's own order, and a name shared by several layers comes once.
int CLayeredImage::GetLayerNames(CStringArray& names)
{
    CAssetLock lock(&m_asset);
    if (!lock.IsLocked())
        return lock.GetStatus();
    names.SetSize(0);
    POSITION pos = m_asset.m_names.GetStartPosition();
    while (pos) {
        CString name;
        int index = 0;
        m_asset.m_names.GetNextAssoc(pos, name, index);
        names.Add(name);
    }
    return 0;
}

int CLayeredImage::GetLayerNamesInFileOrder(CStringArray& names)
{
    CAssetLock lock(&m_asset);
    if (!lock.IsLocked())
        return lock.GetStatus();
    std::vector<std::pair<int, CString>> ordered;
    POSITION pos = m_asset.m_names.GetStartPosition();
    while (pos) {
        CString name;
        int index = 0;
        m_asset.m_names.GetNextAssoc(pos, name, index);
        ordered.emplace_back(index, name);
    }
    // Indices are unique, so comparing them suffices. Layers A, B, A give B, A, because the last A
    // holds index 2.
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    names.SetSize(0);
    for (const auto& entry : ordered)
        names.Add(entry.second);
    return 0;
}

int CLayeredImage::GetLayer(PLBmp& dst, LPCTSTR name, const PLFilter* filter)
{
    CAssetLock lock(&m_asset);
    if (!lock.IsLocked())
        return lock.GetStatus();
    int index = -1;
    if (name == nullptr || !m_asset.m_names.Lookup(name, index) || index < 0 ||
        index >= static_cast<int>(m_asset.m_layers.size()))
        return ASSET_NO_SUCH_PSD_LAYER;
    return CAssetImage::CopyPicture(*m_asset.m_layers[static_cast<std::size_t>(index)], dst, filter);
}

// The fit works on the full canvas, not the layer's own rectangle, so every layer of a 1000 x 500
// document shrinks to 100 x 50 in a 100 x 100 box. A width or height below 1 gives the unscaled
// layer.
int CLayeredImage::GetLayerFitted(PLBmp& dst, LPCTSTR name, int width, int height)
{
    if (width >= 1 && height >= 1) {
        const CFilterResizeFit fit(width, height, kFitBackground);
        return GetLayer(dst, name, &fit);
    }
    return GetLayer(dst, name, nullptr);
}

// ---- CAssetLayered -----------------------------------------------------------

CAssetLayered::CAssetLayered(CAssetManager& manager, const CAssetToken& token)
    : CAssetImage(manager, token), m_layeredImage(*this)
{
}

CAssetLayered::~CAssetLayered() = default;

CAssetInterface* CAssetLayered::GetInterface(DWORD id)
{
    if (id == ASSET_CAP_LAYERED)
        return &m_layeredImage;
    // Other ids go to the image asset, so the composite is also available as an ordinary picture.
    return CAssetImage::GetInterface(id);
}

int CAssetLayered::ReadLayers(PLPSDDecoder& decoder)
{
    const int count = decoder.GetNumLayers();
    const int width = m_picture ? m_picture->GetWidth() : 0;
    const int height = m_picture ? m_picture->GetHeight() : 0;
    // Each layer takes a full canvas, so the limit applies to the total. The cast keeps the
    // product out of int: 10 layers of 20000 x 20000 are 4,000,000,000 pixels.
    if (count > 0 && static_cast<long long>(count) * width * height > kMaxLayerPixels)
        return OUT_OF_MEM;
    m_offsets.assign(static_cast<std::size_t>(count), PLPoint{});
    m_layers.clear();
    m_layers.reserve(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j) {
        PLDIBSection own;
        // GetNextLayer moves the decoder on, so offset and name are asked for after it and belong
        // to layer j.
        decoder.GetNextLayer(own);
        const PLPoint offset = decoder.GetLayerOffset();
        m_offsets[static_cast<std::size_t>(j)] = offset;
        auto placed = std::make_unique<PLDIBSection>();
        placed->CreateFilteredCopy(own, CFilterOffsetCopy(width, height, offset.x, offset.y));
        m_layers.push_back(std::move(placed));
        // A later layer of the same name takes the entry.
        m_names[AnsiToCString(decoder.GetLayerName())] = j;
    }
    return 0;
}

template <class Read>
int CAssetLayered::LoadWith(Read read)
{
    int code = 0;
    PLPSDDecoder decoder;
    try {
        code = read(decoder);
    } catch (const PLTextException&) {
        code = IMAGE_LIB_ERR;
    } catch (const std::bad_alloc&) {
        code = OUT_OF_MEM;
    }
    // Runs after success and after a caught failure alike, since both catch blocks continue here.
    decoder.Close();
    // Nothing of a failed load stays, the composite included.
    if (code != 0)
        Unload();
    return code;
}

int CAssetLayered::TakeComposite(std::unique_ptr<PLDIBSection> composite)
{
    // The size is read before the move, which leaves composite null.
    m_width = composite->GetWidth();
    m_height = composite->GetHeight();
    m_picture = std::move(composite);
    return 0;
}

int CAssetLayered::Load()
{
    const std::string path = GetPath().ToUtf8();
    return LoadWith([&](PLPSDDecoder& decoder) {
        auto composite = std::make_unique<PLDIBSection>();
        decoder.MakeBmpFromFile(path.c_str(), composite.get(), 0);
        TakeComposite(std::move(composite));
        decoder.OpenFile(path.c_str());
        return ReadLayers(decoder);
    });
}

void CAssetLayered::Unload()
{
    m_names.RemoveAll();
    m_offsets.clear();
    m_layers.clear();
    CAssetImage::Unload();
}

std::size_t CAssetLayered::GetLoadedBytes() const
{
    std::size_t bytes = CAssetImage::GetLoadedBytes();
    for (const auto& layer : m_layers)
        bytes += PictureBytes(layer.get());
    return bytes;
}

// ---- CAssetLayeredZip --------------------------------------------------------

int CAssetLayeredZip::Load()
{
    std::vector<std::uint8_t> buffer;
    const int code = ReadMember(buffer);
    if (code != 0)
        return code;
    // Declared outside the callback because the decoder is given its address and is closed only in
    // LoadWith, after the callback has returned. The buffer must outlive that too.
    PLMemSource source;
    return LoadWith([&](PLPSDDecoder& decoder) {
        // Members are decoded to 32 bits per pixel whatever their own depth.
        auto composite = std::make_unique<PLDIBSection>();
        decoder.MakeBmpFromMemory(buffer.data(), buffer.size(), composite.get(), 32);
        TakeComposite(std::move(composite));
        // The cast gives both returns the type int, which the lambda's deduced return type needs.
        if (source.Open(buffer.data(), buffer.size()) != PL_ERROK)
            return static_cast<int>(IMAGE_LIB_ERR);
        decoder.Open(&source);
        return ReadLayers(decoder);
    });
}
