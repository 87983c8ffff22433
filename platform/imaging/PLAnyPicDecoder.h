#pragma once
// Decodes any picture format the kit reads, recognised by the file's content
// (never by its name): JPEG, PNG, GIF, TIFF, BMP, Photoshop (composite), PCX,
// PBM/PGM/PPM and Targa. PICT, WMF/EMF and EPS are recognised but raise
// PL_ERRFORMAT_NOT_SUPPORTED; anything else raises PL_ERRUNKNOWN_FILE_TYPE.

#include "platform/imaging/PLPicDecoder.h"

#include <memory>

/// The formats the content check tells apart.
enum class PLPicType {
    Unknown,
    Bmp,
    Jpeg,
    Png,
    Gif,
    Tiff,
    Psd,
    Pcx,
    Pnm,
    Tga,
    Pict,
    Wmf,
    Eps,
};

class PLAnyPicDecoder : public PLPicDecoder {
public:
    PLAnyPicDecoder();
    ~PLAnyPicDecoder() override;

    /// Tells the format from the first bytes of a file.
    static PLPicType DetectType(const PLBYTE* data, std::size_t size);
    /// The format of the open file.
    PLPicType GetFileType() const { return m_type; }
    void Close() override;

protected:
    void ReadHeader() override;
    void ReadImage(PLBmp& bmp) override;
    /// The inner reader makes the picture.
    bool HandsOverPicture() const override { return true; }

private:
    std::unique_ptr<PLPicDecoder> m_inner;
    PLPicType m_type = PLPicType::Unknown;
};
