#include "assets/mpeg/CVideoCutSink.h"

namespace {

constexpr BYTE kPictureCode = 0x00;
constexpr BYTE kLastSliceCode = 0xAF;
constexpr BYTE kExtensionCode = 0xB5;
constexpr BYTE kSequenceCode = 0xB3;
constexpr BYTE kSequenceEndCode = 0xB7;
constexpr BYTE kGopCode = 0xB8;
constexpr int kPictureCodingExtension = 8; // extension id, the high four bits of its first byte
constexpr int kFramePicture = 3;           // picture_structure: both fields

} // namespace

CVideoCutSink::CVideoCutSink(int pictures, CStreamSink* next) : m_pictures(pictures < 0 ? 0 : pictures), m_next(next) {}

bool CVideoCutSink::Open()
{
    m_last = 0xFFFFFFFF;
    m_extension = -1;
    m_halves = 0;
    m_pictureHalves = 2;
    m_inPicture = m_sawSlice = m_cut = m_endAtCut = false;
    m_lastCode = 0xFF;
    m_held.clear();
    return m_next != nullptr && m_next->Open();
}

bool CVideoCutSink::Take(BYTE byte)
{
    m_last = m_last << 8 | byte;
    if (m_extension >= 0) {
        // The picture coding extension: its id in byte 0, picture_structure
        // in the low two bits of byte 2.
        if (m_extension == 0 && (byte >> 4) != kPictureCodingExtension)
            m_extension = -1;
        else if (m_extension == 2) {
            if ((byte & 3) != kFramePicture)
                m_pictureHalves = 1;
            m_extension = -1;
        } else {
            ++m_extension;
        }
    }
    if ((m_last & 0xFFFFFF00) != 0x00000100)
        return false;
    m_extension = -1;
    const BYTE code = byte;
    const BYTE before = m_lastCode;
    m_lastCode = code;
    if (code == kSequenceCode || code == kGopCode || code == kPictureCode || code == kSequenceEndCode) {
        // Headers after slices end the picture before them.
        if (m_inPicture && m_sawSlice) {
            m_halves += m_pictureHalves;
            m_inPicture = false;
        }
        if (!m_inPicture && code != kSequenceEndCode && m_halves >= 2 * m_pictures) {
            m_endAtCut = before != kSequenceEndCode;
            return true;
        }
        if (code == kPictureCode) {
            m_inPicture = true;
            m_sawSlice = false;
            m_pictureHalves = 2;
        }
    } else if (code == kExtensionCode) {
        if (m_inPicture && !m_sawSlice)
            m_extension = 0;
    } else if (code >= 0x01 && code <= kLastSliceCode) {
        m_sawSlice = m_sawSlice || m_inPicture;
    }
    return false;
}

bool CVideoCutSink::Write(const void* data, int count)
{
    if (count <= 0 || m_cut)
        return true;
    const BYTE* in = static_cast<const BYTE*>(data);
    m_work.assign(m_held.begin(), m_held.end());
    m_work.insert(m_work.end(), in, in + count);
    for (std::size_t i = m_held.size(); i < m_work.size(); ++i) {
        if (Take(m_work[i])) {
            // The start code's first byte is at most three back: within the held bytes.
            m_cut = true;
            m_held.clear();
            const std::size_t keep = i - 3;
            return keep == 0 || m_next->Write(m_work.data(), static_cast<int>(keep));
        }
    }
    const std::size_t pass = m_work.size() > 3 ? m_work.size() - 3 : 0;
    m_held.assign(m_work.begin() + static_cast<std::ptrdiff_t>(pass), m_work.end());
    return pass == 0 || m_next->Write(m_work.data(), static_cast<int>(pass));
}

bool CVideoCutSink::Close()
{
    bool ok = true;
    if (!m_cut && !m_held.empty())
        ok = m_next->Write(m_held.data(), static_cast<int>(m_held.size()));
    // A cut stream ends as an encoder ends one, so a decoder shows its last
    // reference picture there.
    static constexpr BYTE kSequenceEnd[4] = {0x00, 0x00, 0x01, kSequenceEndCode};
    if (m_cut && m_endAtCut)
        ok = m_next->Write(kSequenceEnd, sizeof kSequenceEnd) && ok;
    m_held.clear();
    return m_next->Close() && ok;
}
