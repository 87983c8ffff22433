#pragma once
// Reader of Photoshop documents: the composite picture through GetImage, and
// the layers one after the other through GetNextLayer, each with its own
// rectangle's pixels, its offset on the document and its name as stored
// (8-bit text). Channel data may be raw, run-length or zip encoded; 8- and
// 16-bit channels; RGB, grey, duotone, CMYK, indexed and bitmap documents.

#include "platform/imaging/PLPicDecoder.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class PLPSDDecoder : public PLPicDecoder {
public:
    PLPSDDecoder();

    /// Number of layers of the open document (0 for a flat one).
    int GetNumLayers() const { return static_cast<int>(m_layers.size()); }
    /// Reads the next layer, in file order, into bmp: its own rectangle's
    /// pixels, 32 bits with alpha. Raises PL_ERRBAD_PARAMETER past the last.
    void GetNextLayer(PLBmp& bmp);
    /// Offset (left, top) on the document of the layer read last.
    PLPoint GetLayerOffset() const;
    /// Name of the layer read last, in the file's 8-bit text.
    const std::string& GetLayerName() const;
    void Close() override;

protected:
    void ReadHeader() override;
    void ReadImage(PLBmp& bmp) override;

private:
    struct Channel {
        int id = 0;
        std::size_t offset = 0; // compression word
        std::size_t length = 0; // compression word included
    };
    struct Layer {
        int top = 0;
        int left = 0;
        int width = 0;
        int height = 0;
        std::string name;
        std::vector<Channel> channels;
    };

    void ReadLayerSection(std::size_t start, std::size_t end);
    void ReadLayerInfo(std::size_t start, std::size_t end);
    PLPixel32 Compose(const PLBYTE* const* planes, std::size_t i, bool alpha) const;

    std::vector<Layer> m_layers;
    std::array<PLPixel32, 256> m_palette{};
    std::size_t m_compositeOffset = 0;
    int m_channels = 0;
    int m_depth = 0;
    int m_mode = 0;
    int m_nextLayer = 0;
    bool m_large = false;        // the wide-length variant of the format
    bool m_mergedAlpha = false;  // the composite's first extra channel is transparency
};
