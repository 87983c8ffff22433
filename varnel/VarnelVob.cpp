/*
 * Holds what is known of one program-stream file: its cells in time order and the video, audio and
 * subpicture parameters that a scan registers. A video parameter starts at -1, takes the first
 * value reported, and refuses a different one later. Frame size, frame rate and an explicit call
 * all feed the same video standard, so they must agree in whichever order they arrive.
 * IsCompatible then compares these values between two sources of a set.
 */
#include "varnel/VarnelVob.h"

#include "varnel/VarnelCell.h"
#include "varnel/VarnelError.h"

#include <bit>

// The ranges do not overlap. An id outside them, such as 0x90, gives 0 and is refused by
// AddAudioStream.
int VarnelAudioKind(int id)
{
    if (id >= 0x80 && id <= 0x87)
        return 2;
    if (id >= 0x88 && id <= 0x8F)
        return 4;
    if (id >= 0xA0 && id <= 0xAF)
        return 1;
    if (id >= 0xC0 && id <= 0xDF)
        return 3;
    return 0;
}

VarnelVob::VarnelVob(const std::string& path) : m_path(path)
{
    m_cells = VarnelCell::Create(VarnelCell::FLAG_PROGRAM | VarnelCell::FLAG_CHAPTER, this);
}

VarnelVob::~VarnelVob()
{
    VarnelNode::DeleteChain(m_cells);
    VarnelNode::DeleteChain(m_unusedCells);
    VarnelNode::DeleteChain(m_vobus);
}

VarnelCell* VarnelVob::AddCell(int flags, double seconds)
{
    VarnelCell* cell = VarnelCell::Create(flags, this);
    if (!cell)
        return nullptr;
    // The chain can be empty here, in which case the new cell becomes the head by itself.
    if (m_cells)
        m_cells->Append(cell);
    cell->SetStartTime(seconds);
    // The head is looked up again because a cell with an early start time may now stand in front
    // of the old one.
    m_cells = static_cast<VarnelCell*>(cell->GetFirst());
    return cell;
}

int VarnelVob::GetAspect() const
{
    // MPEG-2 codes pass through unchanged, even -1 for not yet known. For MPEG-1 the same raw 3
    // stays 3, 12 becomes 2, and an unset -1 falls to 4.
    if (m_mpeg2)
        return m_aspect;
    switch (m_aspect) {
    case 3:
    case 6:
        return 3;
    case 8:
    case 12:
        return 2;
    default:
        return 4;
    }
}

int VarnelVob::GetAudioCount(std::uint32_t* mask) const
{
    // The bits stand for positions in m_audio, not for stream numbers: three streams give 7, none
    // gives 0.
    if (mask)
        *mask = (1u << m_audioCount) - 1;
    return m_audioCount;
}

int VarnelVob::GetSubpictureCount(std::uint32_t* mask) const
{
    if (mask)
        *mask = m_subpictureMask;
    // The count and the mask can differ: streams 0, 1 and 9 give a mask of 0x203 but a count of 2.
    return std::popcount(m_subpictureMask & 0xFFu);
}

int VarnelVob::GetAudioNumber(int i) const
{
    // An index out of range gives 0, which is also a valid stream number, so callers have to check
    // against GetAudioCount.
    if (i < 0 || i >= m_audioCount)
        return 0;
    return NumberOf(m_audio[i].id);
}

int VarnelVob::NumberOf(int id)
{
    // Numbers are unique only within one coding: 0x81 and 0x89 both give 1.
    switch (VarnelAudioKind(id)) {
    case 2:
        return id - 0x80;
    case 4:
        return id - 0x88;
    case 1:
        return id - 0xA0;
    case 3:
        return id - 0xC0;
    default:
        return 0;
    }
}

int VarnelVob::AddAudioStream(int id)
{
    if (VarnelAudioKind(id) == 0)
        return VARNEL_AUDIO_UNKNOWN_TYPE;
    // Looked up before the limit is tested, so a known id is still accepted when all eight entries
    // are taken.
    for (int i = 0; i < m_audioCount; ++i)
        if (m_audio[i].id == id)
            return VARNEL_OK;
    if (m_audioCount >= MAX_AUDIO)
        return VARNEL_AUDIO_TOO_MANY;
    // Kept in the order of their stream numbers, whichever comes first in the
    // file: the multiplex numbers a title's streams in the order the title
    // lists them, and a stream whose sound starts later than the picture
    // meets the scan after the others.
    int at = m_audioCount;
    ++m_audioCount;
    // Adding 0x80 after 0x81 moves 0x81 up one place. The strict comparison leaves equal numbers,
    // such as 0x80 and 0xC0, in the order they were found.
    for (; at > 0 && NumberOf(m_audio[at - 1].id) > NumberOf(id); --at)
        m_audio[at] = m_audio[at - 1];
    // The slot may still hold the stream just moved up, so it is cleared before the new id goes
    // in.
    m_audio[at] = AudioStream{};
    m_audio[at].id = id;
    return VARNEL_OK;
}

int VarnelVob::SetAudioParams(int id, int rate, int channels, int surround, int quantization)
{
    // Searched by id because a later AddAudioStream can shift positions. The stream must already
    // be registered, and a repeated call overwrites its parameters.
    for (int i = 0; i < m_audioCount; ++i) {
        if (m_audio[i].id == id) {
            m_audio[i].rate = rate;
            m_audio[i].channels = channels;
            m_audio[i].surround = static_cast<std::uint8_t>(surround);
            m_audio[i].quantization = quantization;
            return VARNEL_OK;
        }
    }
    return VARNEL_AUDIO_INVALID_IDX;
}

int VarnelVob::AddSubpictureStream(int n)
{
    // The upper limit keeps the shift within the 32-bit mask. Setting a stream twice changes
    // nothing.
    if (n < 0 || n > 31)
        return VARNEL_SUBPIC_INVALID_IDX;
    m_subpictureMask |= 1u << n;
    return VARNEL_OK;
}

namespace {

// Records `implied` as the video standard, or checks it against the one recorded.
int ImplyStandard(int& standard, int implied)
{
    if (standard != -1 && standard != implied)
        return VARNEL_MPEG_INCONSIST_PACKS;
    standard = implied;
    return VARNEL_OK;
}

} // namespace

int VarnelVob::SetFrameSize(int width, int height)
{
    if ((m_width != -1 && m_width != width) || (m_height != -1 && m_height != height))
        return VARNEL_MPEG_INCONSIST_PACKS;
    const bool full = (width == 720 || width == 704) && (height == 576 || height == 480);
    const bool half = width == 352 && (height == 576 || height == 480 || height == 288 || height == 240);
    if (!full && !half)
        return VARNEL_MPEG_BAD_DIMENSION;
    m_width = width;
    m_height = height;
    // Heights 576 and 288 imply standard 1, 480 and 240 imply 2. A 720x576 picture is therefore
    // refused once frame rate code 4 has recorded standard 2.
    return ImplyStandard(m_standard, (height == 576 || height == 288) ? 1 : 2);
}

int VarnelVob::SetFrameRate(int code)
{
    if (code != 1 && code != 3 && code != 4)
        return VARNEL_MPEG_BADVALUE_FPS;
    if (m_frameRate != -1) {
        if (m_frameRate != code)
            return VARNEL_MPEG_INCONSIST_PACKS;
        return VARNEL_OK;
    }
    m_frameRate = code;
    return ImplyStandard(m_standard, code == 3 ? 1 : 2);
}

int VarnelVob::SetAspect(int code)
{
    if (m_aspect != -1 && m_aspect != code)
        return VARNEL_MPEG_INCONSIST_PACKS;
    m_aspect = code;
    return VARNEL_OK;
}

int VarnelVob::SetVideoStandard(int standard)
{
    if (standard != 1 && standard != 2)
        return VARNEL_MPEG_BADVALUE_VIDETYPE;
    return ImplyStandard(m_standard, standard);
}

// Not a pure test: on success it may change the audio description of either source, so the order
// of comparisons matters.
bool VarnelVob::IsCompatible(VarnelVob& other)
{
    if (m_mpeg2 != other.m_mpeg2 || m_aspect != other.m_aspect || m_standard != other.m_standard ||
        m_frameRate != other.m_frameRate || m_width != other.m_width || m_height != other.m_height)
        return false;
    // No audio, or no subpictures, matches anything. Otherwise the counts or masks must be equal.
    if (m_audioCount && other.m_audioCount && m_audioCount != other.m_audioCount)
        return false;
    if (m_subpictureMask && other.m_subpictureMask && m_subpictureMask != other.m_subpictureMask)
        return false;
    const int common = m_audioCount < other.m_audioCount ? m_audioCount : other.m_audioCount;
    // Ids are compared position by position, which works because both lists are sorted by stream
    // number. With one side silent, `common` is 0 and the loop is skipped.
    for (int i = 0; i < common; ++i)
        if (m_audio[i].id != other.m_audio[i].id)
            return false;
    // Copied only after every check has passed, so a refused pair stays as it was. Subpicture
    // masks are not carried over.
    if (!m_audioCount && other.m_audioCount) {
        m_audioCount = other.m_audioCount;
        for (int i = 0; i < MAX_AUDIO; ++i)
            m_audio[i] = other.m_audio[i];
    } else if (m_audioCount && !other.m_audioCount) {
        other.m_audioCount = m_audioCount;
        for (int i = 0; i < MAX_AUDIO; ++i)
            other.m_audio[i] = m_audio[i];
    }
    return true;
}
