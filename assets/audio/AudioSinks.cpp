/*
 * Sinks that change audio on its way through a chain, or end the chain in an encoder. A caller
 * opens the first sink, writes blocks of whatever length it has and closes it; Open and Close are
 * handed down to the next sink, and a false from Write tells the caller that data was not taken.
 * Blocks need not end on a sample, so the regrouping and narrowing sinks carry the unfinished
 * bytes in members from one Write to the next and forget them at Open and Close.
 */
#include "assets/audio/AudioSinks.h"

#include "varnel/CMuxSession.h"

#include <algorithm>

// Passes blocks on and remembers whether the next sink refused one.
class CMpgDecodeSink::Tracker : public CStreamSink {
public:
    explicit Tracker(CStreamSink* next) : m_next(next) {}
    bool Open() override
    {
        m_refused = false;
        return m_next != nullptr && m_next->Open();
    }
    bool Write(const void* data, int count) override
    {
        // The next sink is checked for null in Open alone, so a block may come only after Open
        // succeeded. The flag stays set until the next Open, so a later block that is taken cannot
        // hide a lost one.
        const bool taken = m_next->Write(data, count);
        m_refused = m_refused || !taken;
        return taken;
    }
    bool Close() override { return m_next->Close(); }
    bool Refused() const { return m_refused; }

private:
    CStreamSink* m_next;
    bool m_refused = false;
};

CMpgDecodeSink::CMpgDecodeSink(CStreamSink* next) : m_tracker(std::make_unique<Tracker>(next)) {}

CMpgDecodeSink::~CMpgDecodeSink() = default;

bool CMpgDecodeSink::Open()
{
    return m_decoder.Open() && m_tracker->Open();
}

bool CMpgDecodeSink::Write(const void* data, int count)
{
    if (count <= 0)
        return true;
    // A decoder hiccup on damaged bytes is not a refusal: what decodes goes on.
    m_decoder.Decode(static_cast<const BYTE*>(data), count, m_tracker.get());
    return !m_tracker->Refused();
}

bool CMpgDecodeSink::Close()
{
    m_decoder.Close();
    // Close runs before the flag is looked at, so the next sink gets closed even after it refused
    // a block.
    const bool closed = m_tracker->Close();
    return closed && !m_tracker->Refused();
}

CLpcmRegroupSink::CLpcmRegroupSink(int bits, int channels, CStreamSink* next)
    : m_bits(bits), m_channels(channels), m_next(next)
{
}

bool CLpcmRegroupSink::Open()
{
    m_group.clear();
    return (m_bits == 20 || m_bits == 24) && m_channels >= 1 && m_channels <= 8 && m_next != nullptr &&
           m_next->Open();
}

bool CLpcmRegroupSink::Write(const void* data, int count)
{
    if (count <= 0)
        return true;
    if (data == nullptr)
        return false;
    const int samples = 2 * m_channels;                 // two frames a group
    // Two stereo frames of 20 bits are 4 samples in 10 bytes: 8 bytes of high words, then 2 bytes
    // of nibbles. Two frames make the sample count even, so the nibbles fill whole bytes even in
    // mono.
    const int groupBytes = samples * m_bits / 8;        // 20 bits: 2.5 bytes a sample
    const auto* bytes = static_cast<const BYTE*>(data);
    m_out.clear();
    for (int i = 0; i < count; ++i) {
        m_group.push_back(bytes[i]);
        if (static_cast<int>(m_group.size()) < groupBytes)
            continue;
        const BYTE* low = m_group.data() + 2 * samples; // after the high words
        for (int s = 0; s < samples; ++s) {
            const BYTE high = m_group[2 * s];
            const BYTE middle = m_group[2 * s + 1];
            // For 20 bits a low byte of 0xAB gives 0xA0 to the even sample and 0xB0 to the odd
            // one.
            BYTE least;
            if (m_bits == 24)
                least = low[s];
            else // two nibbles a byte, the earlier sample in the high nibble
                least = static_cast<BYTE>((s % 2 == 0 ? low[s / 2] >> 4 : low[s / 2] & 0x0F) << 4);
            m_out.push_back(least); // 24-bit little-endian
            m_out.push_back(middle);
            m_out.push_back(high);
        }
        m_group.clear();
    }
    // A block that completes no group sends nothing on and still counts as taken.
    return m_out.empty() || m_next->Write(m_out.data(), static_cast<int>(m_out.size()));
}

bool CLpcmRegroupSink::Close()
{
    m_group.clear();
    return m_next != nullptr && m_next->Close();
}

CPcmNarrowSink::CPcmNarrowSink(CStreamSink* next) : m_next(next) {}

bool CPcmNarrowSink::Open()
{
    m_have = 0;
    return m_next != nullptr && m_next->Open();
}

bool CPcmNarrowSink::Write(const void* data, int count)
{
    if (count <= 0)
        return true;
    if (data == nullptr)
        return false;
    const auto* bytes = static_cast<const BYTE*>(data);
    // Room for the whole samples only: 2 bytes carried over plus 4 new ones make 2 samples, so 4
    // bytes.
    m_out.resize(static_cast<std::size_t>((m_have + count) / 3 * 2));
    BYTE* out = m_out.data();
    int i = 0;
    // Completes the carried sample first; the loop ends once m_have is back at 0 or the block is
    // used up.
    while (m_have > 0 && i < count) {
        m_partial[m_have++] = bytes[i++];
        if (m_have == 3) {
            *out++ = m_partial[1];
            *out++ = m_partial[2];
            m_have = 0;
        }
    }
    for (; i + 3 <= count; i += 3) {
        *out++ = bytes[i + 1];
        *out++ = bytes[i + 2];
    }
    // At most two bytes are left here, so m_partial cannot overflow.
    while (i < count)
        m_partial[m_have++] = bytes[i++];
    const int written = static_cast<int>(out - m_out.data());
    return written == 0 || m_next->Write(m_out.data(), written);
}

bool CPcmNarrowSink::Close()
{
    m_have = 0;
    return m_next != nullptr && m_next->Close();
}

CMpaEncodeSink::CMpaEncodeSink(LPCTSTR path, bool stereo) : m_path(path), m_stereo(stereo) {}

CMpaEncodeSink::~CMpaEncodeSink() = default;

bool CMpaEncodeSink::Open()
{
    // Each Open starts a new session; without one, Write and Close return false.
    m_session = std::make_unique<CMuxSession>();
    return m_session->OpenAudioEncoder(m_path.ToUtf8().c_str(), m_stereo) == 0;
}

bool CMpaEncodeSink::Write(const void* data, int count)
{
    return m_session && m_session->EncodeAudio(data, count) == 0;
}

bool CMpaEncodeSink::Close()
{
    return m_session && m_session->CloseAudioEncoder() == 0;
}
