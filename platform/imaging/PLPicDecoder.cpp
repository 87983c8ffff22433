/*
 * Runs the open, decode and close sequence that the concrete readers share. The MakeBmp family
 * funnels into OpenFile or Open and then DecodeAndClose; Open calls the reader's ReadHeader, which
 * records size and depth through SetImageInfo, and GetImage calls its ReadImage. m_source is the
 * source in use, while m_ownedSource is set only for files opened here, so a caller's source is
 * never closed by this class.
 */
#include "platform/imaging/PLPicDecoder.h"

#include "platform/imaging/PLBmp.h"
#include "platform/imaging/PLTextException.h"

#include <new>
#include <string>

namespace {

// Callers expect PLTextException alone, so running out of memory is translated; other exceptions
// pass through.
template <typename Fn>
void WithMemoryGuard(Fn&& fn)
{
    try {
        fn();
    } catch (const std::bad_alloc&) {
        throw PLTextException(PL_ERRNO_MEMORY, "Out of memory while decoding");
    }
}

void CheckDepth(int bpp)
{
    if (bpp != 0 && bpp != 32)
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED,
                              "Pictures decode to 32 bits per pixel, not " + std::to_string(bpp));
}

} // namespace

PLPicDecoder::PLPicDecoder()
    : m_maxPixels(PLBmp::kMaxPixels)
{
}

PLPicDecoder::~PLPicDecoder() = default;

void PLPicDecoder::MakeBmpFromFile(const char* path, PLBmp* bmp, int bpp)
{
    CheckDepth(bpp);
    if (bmp == nullptr)
        throw PLTextException(PL_ERRBAD_PARAMETER, "No bitmap to decode into");
    OpenFile(path);
    DecodeAndClose(*bmp);
}

void PLPicDecoder::DecodeAndClose(PLBmp& bmp)
{
    try {
        GetImage(bmp);
    } catch (...) {
        // Close runs before the rethrow, so the source is released on either path.
        Close();
        throw;
    }
    Close();
}

void PLPicDecoder::MakeBmpFromMemory(const PLBYTE* data, std::size_t size, PLBmp* bmp, int bpp)
{
    // MakeBmp closes the decoder again before this local source goes out of scope, so m_source is
    // not left pointing at it.
    PLMemSource source;
    if (source.Open(data, size) != PL_ERROK)
        throw PLTextException(PL_ERREND_OF_FILE, "No picture data in memory");
    MakeBmp(&source, bmp, bpp);
}

void PLPicDecoder::MakeBmp(PLDataSource* source, PLBmp* bmp, int bpp)
{
    // Request errors are raised before Open, so a source that is already open stays open.
    CheckDepth(bpp);
    if (bmp == nullptr)
        throw PLTextException(PL_ERRBAD_PARAMETER, "No bitmap to decode into");
    Open(source);
    DecodeAndClose(*bmp);
}

void PLPicDecoder::OpenFile(const char* path)
{
    Close();
    auto file = std::make_unique<PLFileSource>();
    const int err = file->Open(path);
    if (err != PL_ERROK) {
        throw PLTextException(err, std::string(err == PL_ERRACCESS_DENIED ? "Access denied: "
                                               : err == PL_ERRFILE_NOT_FOUND ? "File not found: "
                                                                              : "Cannot read: ") +
                                       (path ? path : ""));
    }
    m_ownedSource = std::move(file);
    Open(m_ownedSource.get());
}

void PLPicDecoder::Open(PLDataSource* source)
{
    if (source == nullptr)
        throw PLTextException(PL_ERRBAD_PARAMETER, "No data source");
    if (source->GetData() == nullptr || source->GetSize() == 0)
        throw PLTextException(PL_ERREND_OF_FILE, "Empty file: " + source->GetName());
    // Any other source replaces a file opened earlier, but OpenFile passes its own m_ownedSource
    // here, which has to survive.
    if (source != m_ownedSource.get())
        m_ownedSource.reset();
    m_source = source;
    m_width = m_height = m_bpp = 0;
    m_hasAlpha = false;
    try {
        WithMemoryGuard([this] { ReadHeader(); });
    } catch (...) {
        // Being virtual, this also lets a reader drop what it had recorded from the partial
        // header.
        Close();
        throw;
    }
}

void PLPicDecoder::GetImage(PLBmp& bmp)
{
    if (m_source == nullptr)
        throw PLTextException(PL_ERRBAD_PARAMETER, "The decoder is not open");
    WithMemoryGuard([&] {
        // Decode aside so a failure leaves the caller's bitmap as it was.
        PLBmp result;
        if (!HandsOverPicture())
            result.Create(m_width, m_height, 32, m_hasAlpha);
        ReadImage(result);
        bmp = std::move(result);
    });
}

void PLPicDecoder::Close()
{
    m_source = nullptr;
    if (m_ownedSource) {
        m_ownedSource->Close();
        m_ownedSource.reset();
    }
}

void PLPicDecoder::SetImageInfo(long long width, long long height, int bpp, bool hasAlpha)
{
    if (width <= 0 || height <= 0)
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, "Picture of size " + std::to_string(width) + " x " +
                                                        std::to_string(height));
    // Checked as long long before narrowing to int; a large 32-bit unsigned width would otherwise
    // turn negative.
    PLBmp::CheckSize(width, height, m_maxPixels);
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);
    m_bpp = bpp;
    m_hasAlpha = hasAlpha;
}

const PLBYTE* PLPicDecoder::Data() const
{
    // Null, with DataSize giving 0, once the source is gone.
    return m_source ? m_source->GetData() : nullptr;
}

std::size_t PLPicDecoder::DataSize() const
{
    return m_source ? m_source->GetSize() : 0;
}
